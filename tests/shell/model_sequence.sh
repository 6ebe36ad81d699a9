#!/usr/bin/env bash
# Models of every kind read one after another in one program, in several orders: a plain model,
# blocks with IP values, a spectral model, a cylinder, boreholes, topography, remote electrodes
# and a tank. Each is read, calculated, drawn again at a new vertical factor before its first
# display (the redraw of the levels kept), displayed (the plain model on user-defined linear
# levels) and saved; its data file and both pictures must be those of a fresh program that reads
# it alone. A second family sets the user's options first (no depth extension, the sensitivity
# option, the non-linear IP model), which every model read keeps while the models that override
# them (the tank, the cylinder, the spectral model) do so for themselves alone.
# Usage: model_sequence.sh VELDARIN_SCRIPT WORK_DIR SOURCE_DIR
set -u
program=$1
work=$2
source=$(cd "$3" && pwd)
rm -rf "$work" && mkdir -p "$work/home"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

path_of() {
  case $1 in
  remote | tank) echo "$source/tests/model_reader/fixtures/$1.mod" ;;
  *) echo "$source/examples/$1.mod" ;;
  esac
}

# The answers of a model's display: its contour dialogs in the order they come (ContourNegBox
# for data with values of 0 or below), the frequency dialog of a spectral model.
display_answers() { # model family
  local choice="dialog ContourChoiceBox ok" negative="dialog ContourNegBox ok"
  case $1 in
  two_layers)
    echo "dialog ContourChoiceBox click 162 ok"
    echo "dialog ContourLinearBox set 152 20 set 153 10 ok"
    echo "box yes"
    ;;
  blocks_ip) printf '%s\n' "$choice" "$negative" ;;
  spectral_wenner)
    printf '%s\n' "$choice" "$choice" "dialog FreqSelectDiaBox ok" "$choice" "$choice" ;;
  *) echo "$choice" ;;
  esac
}

options() { # family
  [ "$1" = user ] || return 0
  printf '%s\n' "dialog ExtendDepthDiaBox click 551 ok" "menu 550" \
    "dialog JacobCalDiaBox click 5282 ok" "menu 5280" \
    "dialog ComplexIPDiaBox click 572 ok" "menu 570"
}

# A script that runs the models in turn into folder `out`; a model read again replaces its files.
script() { # family out models...
  local family=$1 out=$2 m seen=" " again
  shift 2
  echo "start screen 800 600 memory 512"
  options "$family"
  # The answers of a save into `file`, and of the question whether to replace it.
  save() { echo "file $1"; [ -z "$again" ] || echo "box yes"; }
  for m in "$@"; do
    again=""
    case $seen in *" $m "*) again=1 ;; esac
    seen="$seen$m "
    printf '%s\n' "file $(path_of "$m")" "menu 101" "menu 130" "dialog VtsfDiaBox ok" "menu 118"
    save "$out/$m.redrawn.bmp"
    echo "menu 552"
    display_answers "$m" "$family"
    echo "menu 111"
    save "$out/$m.shown.bmp"
    echo "menu 552"
    save "$out/$m.dat"
    printf '%s\n' "dialog NoiseDiaBox click 503 ok" "menu 103"
  done
  echo close
}

run() { # family name models...
  local family=$1 name=$2
  shift 2
  mkdir -p "$work/$family/$name"
  script "$family" "$work/$family/$name" "$@" >"$work/$family/$name.vds"
  "$program" --script "$work/$family/$name.vds" --home "$work/home" >"$work/$family/$name.log" 2>&1 ||
    fail "$family $name: exit $? $(grep -v '^BEEP' "$work/$family/$name.log" | tail -5)"
  # A picture is kept as its checksum: the runs write some hundred megabytes of them.
  local picture
  for picture in "$work/$family/$name"/*.bmp; do
    [ -e "$picture" ] || continue
    cksum <"$picture" >"${picture%.bmp}.sum" && rm "$picture"
  done
}

models="two_layers blocks_ip spectral_wenner cylinder_wenner boreholes hill remote tank"
for family in default user; do
  for m in $models; do
    run "$family" "fresh_$m" "$m"
  done
  run "$family" forward $models
  run "$family" backward $(printf '%s\n' $models | tac)
  run "$family" mixed spectral_wenner tank hill two_layers cylinder_wenner remote blocks_ip \
    boreholes two_layers
  for order in forward backward mixed; do
    for m in $models; do
      for file in "$m.dat" "$m.redrawn.sum" "$m.shown.sum"; do
        fresh=$work/$family/fresh_$m/$file
        [ -s "$fresh" ] || fail "$family: a fresh program wrote no $file"
        cmp -s "$fresh" "$work/$family/$order/$file" ||
          fail "$family $order: $file is not the fresh program's"
      done
    done
  done
done
# The user's non-linear IP model is the one of the IP blocks' run in every order; the spectral
# model keeps its three frequencies.
grep -q "^Frequency values" "$work/user/mixed/spectral_wenner.dat" ||
  fail "the spectral model lost its frequencies"
cmp -s "$work/user/fresh_blocks_ip/blocks_ip.dat" "$work/default/fresh_blocks_ip/blocks_ip.dat" &&
  fail "the non-linear IP model was not used for the IP blocks"

[ "$failures" = 0 ] && echo "model sequence: every model as a fresh program gives it"
exit "$failures"
