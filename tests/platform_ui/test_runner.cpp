// Action scripts run through the headless runner against a small test application: what the
// program shows, the answers it gets, the pump and dispatch rules, and the run's exit code.
#include "platform/gfx/canvas.h"
#include "platform/sys/sys.h"
#include "platform/ui/headless/headless.h"
#include "platform/ui/ui.h"
#include "support/files.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// ---- The test application ----------------------------------------------------------------------
// Menu "&Test": 1 "&Hello", 2 "&Ask", 5 "&Long loop"; opening the popup removes item 2.
// Commands: 1 OK box; 2 yes/no box; 3 dialog TestDiaBox; 4 open and 6 save file dialog (in
// `folder`); 5 a long loop that pumps; 7 a repaint inside a command; 8 reports the machine;
// 9 an open dialog with a 24-character path limit. Keys and clicks are written on the window.

std::string folder; // the file dialogs' initial folder

// Application messages go through here as exclamation boxes captioned "Message", which the runner
// prints as "BOX [Message] text".
void say(const std::string& text) {
    ui::message_box(text, "Message", ui::mb_iconexclamation);
}

// Maps a pump result to the word used in the expected output. Any result other than abort or quit
// prints "empty".
const char* pump_name(ui::PumpResult r) {
    return r == ui::PumpResult::abort ? "abort" : r == ui::PumpResult::quit ? "quit" : "empty";
}

// Pumps up to 1000 times. The first non-empty result stops the loop, and a second pump right after
// shows what comes next: a queued abort key gives "stopped abort at 0, next empty", while a queued
// close gives "next quit".
void long_loop() {
    for (int i = 0; i < 1000; ++i) {
        ui::PumpResult r = ui::pump();
        if (r != ui::PumpResult::empty) {
            // A held close keeps stopping later checks; an abort key is gone once seen.
            say("stopped " + std::string(pump_name(r)) + " at " + std::to_string(i) + ", next " +
                pump_name(ui::pump()));
            // Returning here keeps the "completed" box from following the stop report.
            return;
        }
    }
    say("completed");
}

// On OK, the handler collects the control values into `got` and ends with 1; Cancel ends with 0. A
// single box then reports the result, for example "dialog 1 n=7 x=3.25 radio=202 scroll=99".
int test_dialog() {
    ui::DialogTemplate t;
    t.name = "TestDiaBox";
    t.caption = "Test";
    t.controls = {
        {101, ui::ControlKind::edit, "12"},      {102, ui::ControlKind::edit, "2.5"},
        {201, ui::ControlKind::radio, "One"},    {202, ui::ControlKind::radio, "Two"},
        {300, ui::ControlKind::scroll_bar, ""},  {400, ui::ControlKind::static_text, "x"},
        {1, ui::ControlKind::push_button, "OK"}, {2, ui::ControlKind::push_button, "Cancel"}};
    std::string got;
    // The handler returns true for every event it handles and false for any other.
    int result = ui::run_dialog(t, [&](ui::Dialog& d, ui::DialogEvent ev, const ui::DialogArgs& a) {
        switch (ev) {
        case ui::DialogEvent::init:
            // At init, 201 is checked within the group 201..202, and the scroll bar gets range
            // 0..255 with position 10. These are the defaults the cases expect: radio=201,
            // scroll=10.
            d.check_radio(201, 202, 201);
            d.set_scroll(300, 0, 255, 10);
            return true;
        case ui::DialogEvent::first_paint:
            // Control 400 is disabled at the first paint, so a scripted click on it fails with
            // "control 400 is disabled".
            d.enable(400, false);
            return true;
        case ui::DialogEvent::scroll:
            // Thumb tracking moves to the scripted position: "scroll 300 99" gives scroll=99.
            if (a.code == ui::ScrollCode::thumb_track) d.set_scroll(300, 0, 255, a.pos);
            // Page down adds 16 to the current position: 10 + 16 gives scroll=26 in
            // dialog_page_and_defaults.
            if (a.code == ui::ScrollCode::page_down)
                d.set_scroll(300, 0, 255, d.scroll_pos(300) + 16);
            return true;
        case ui::DialogEvent::command:
            // Clicking either radio re-checks the group, so only the clicked one stays checked.
            if (a.id == 201 || a.id == 202) d.check_radio(201, 202, a.id);
            if (a.id == ui::id_ok) {
                // int_value reads a number from the text: " 7 apples" gives n=7. text(102) returns
                // field 102 as typed, so "3.25" gives x=3.25.
                got = " n=" + std::to_string(d.int_value(101)) + " x=" + d.text(102) +
                      " radio=" + (d.checked(202) ? "202" : "201") +
                      " scroll=" + std::to_string(d.scroll_pos(300));
                d.end(1);
            }
            if (a.id == ui::id_cancel) d.end(0);
            return true;
        }
        return false;
    });
    // `got` stays empty unless OK was pressed, so a cancelled dialog reads "dialog 0" and an
    // unanswered one "dialog -1".
    say("dialog " + std::to_string(result) + got);
    return result;
}

// Starts from the filter "*.mod" and a title. As the cases show, a chosen file replaces the title
// with the file name and `file` with the full path ("file model.mod $F/model.mod"). A cancel
// leaves both unchanged ("no file 2D Model File *.mod"). Command 9 passes a limit of 24, and the
// case expects at most 23 characters to be allowed.
void ask_file(ui::FileDialogKind kind, std::size_t max_path = sys::path_max) {
    std::string file = "*.mod", title = "2D Model File";
    if (ui::file_dialog(kind, file, title, folder, max_path))
        say("file " + title + " " + file);
    else
        say("no file " + title + " " + file);
}

// Text written at 0,0 of the window canvas is what "expect text" finds and what the transcript
// records as TEXT lines.
void write_on_window(const std::string& text) {
    ui::window_canvas().text_out(0, 0, text);
}

// Dispatches menu ids. Any id not listed beeps, so "menu 99" prints BEEP.
void command(int id) {
    switch (id) {
    case 1:
        say("Hello\nworld");
        break;
    case 2: {
        int r = ui::message_box("Replace it?", "Question", ui::mb_yesno | ui::mb_iconquestion);
        // An unanswered question comes back as no, as yes_no_unanswered_is_no expects.
        say(r == ui::id_yes ? "answer yes" : r == ui::id_no ? "answer no" : "answer other");
        break;
    }
    case 3:
        test_dialog();
        break;
    case 4:
        ask_file(ui::FileDialogKind::open);
        break;
    case 5:
        long_loop();
        break;
    case 6:
        ask_file(ui::FileDialogKind::save);
        break;
    case 7:
        // Invalidating and then pumping inside a command runs the paint handler while the command
        // is still running (paint_inside_command).
        ui::invalidate();
        ui::pump();
        break;
    case 8: {
        // With the default start this reports screen 1024x768, client 1007x726 and memory 512.
        // "start screen 800 600 memory 256" gives client 783x558. Shifting right by 20 turns bytes
        // into MiB.
        ui::Size s = ui::screen_size(), c = ui::client_size();
        say("screen " + std::to_string(s.width) + "x" + std::to_string(s.height) + " client " +
            std::to_string(c.width) + "x" + std::to_string(c.height) + " memory " +
            std::to_string(sys::physical_memory_bytes() >> 20));
        break;
    }
    case 9:
        ask_file(ui::FileDialogKind::open, 24);
        break;
    default:
        ui::beep();
    }
}

// Below 64 MiB the start shows a box and returns false, and the runner then treats the program as
// ended: later actions fail with "the program has ended". Otherwise it sets up the menu, scroll
// bar, handlers and title, then invalidates to get the first paint.
bool start_app(const headless::StartSettings& s) {
    if (s.memory_mib < 64) {
        say("Insufficient memory to start");
        return false;
    }
    // The item with id 0 and empty text sits between Ask and Long loop.
    ui::set_menu({{"&Test", {{1, "&Hello"}, {2, "&Ask"}, {0, ""}, {5, "&Long loop"}}}});
    ui::set_scroll(ui::Bar::vertical, 0, 100, 10, 0);
    ui::Handlers h;
    h.command = command;
    // Popup 0 is "&Test". Opening it removes item 2, so "Test/Ask" by text is not found, yet "menu
    // 2" by id still runs the command.
    h.popup_opening = [](int popup) {
        if (popup == 0) ui::remove_menu_item(2);
    };
    // Keys seen while idle, or keys other than q, Q and esc during a pump, reach this handler and
    // are written as "key x".
    h.key = [](int ch) { write_on_window("key " + std::string(1, char(ch))); };
    // The button prints as its integer value: the cases expect 0 for left and 1 for right.
    h.mouse_down = [](ui::MouseButton b, int x, int y) {
        write_on_window("mouse " + std::to_string(int(b)) + " " + std::to_string(x) + " " +
                        std::to_string(y));
    };
    // Only thumb tracking moves the bar, to the scripted position.
    h.scroll = [](ui::Bar bar, ui::ScrollCode code, int pos) {
        if (code == ui::ScrollCode::thumb_track) ui::set_scroll(bar, 0, 100, 10, pos);
    };
    h.paint = [] { write_on_window("painted"); };
    h.close = [] { say("closing"); };
    ui::set_handlers(h);
    ui::set_title("Test program");
    // Invalidating here makes the runner paint once, so "painted" is on the window from the start.
    ui::invalidate();
    return true;
}

struct RunResult {
    // -1 is kept unless the run returns a code.
    int code = -1;
    std::string out, err;
};

// Runs script text under the name "case", so errors read "case:N: ...". The transcript is written
// only when a path is given. The optimise hook pumps once and then reports whether it runs as a
// command: a queued "menu 1" is then refused with a beep.
RunResult run_case(const std::string& script, const std::string& transcript = "") {
    std::ostringstream out, err;
    headless::RunOptions o;
    o.out = &out;
    o.err = &err;
    o.transcript_path = transcript;
    headless::AppHooks hooks;
    hooks.start = start_app;
    hooks.optimise = [] {
        ui::pump();
        say(ui::command_running() ? "optimising" : "not a command");
    };
    RunResult r;
    r.code = headless::run_script_text(script, "case", folder, o, hooks);
    r.out = out.str();
    r.err = err.str();
    return r;
}

// Each search restarts after the inserted text, so a `to` that contains `from` is not replaced
// again.
std::string replace_all(std::string s, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size())
        s.replace(at, from.size(), to);
    return s;
}

// Each test gets a fresh folder with one file, model.mod, and comes back to the folder it
// started in (file dialogs change the current directory).
class Runner : public ::testing::Test {
  protected:
    // The global `folder` is reset for each test, and model.mod is written into it so open dialogs
    // have an existing file.
    void SetUp() override {
        ASSERT_FALSE(dir_.path.empty());
        folder = dir_.folder();
        dir_.write("model.mod", "model\n");
    }
    // Declared before dir_, so the current directory is read before the temporary folder is made.
    const std::string start_dir_ = sys::current_dir();
    test_support::TempDir dir_{"vd_ui_runner"};
};

struct Case {
    const char* name;
    const char* script;
    const char* out; // "$F" stands for the test folder
    int code;
    // Checked only when `code` is not 0, as a substring of the error stream.
    const char* why = ""; // part of the runner's message when the run fails
};

// Each case gives a script, the exact standard output with $F for the test folder, and the
// expected exit code. Expected output still holds what ran before a failing line; a line that
// cannot be parsed fails the script before anything runs.
const Case cases[] = {
    // Message boxes and their answers.
    {"ok_box", "menu 1\n", "BOX [Message] Hello\\nworld\n", 0},
    {"ok_box_takes_box_ok", "box ok\nmenu 1\n", "BOX [Message] Hello\\nworld\n", 0},
    {"yes_no", "box yes\nbox no\nmenu 2\nmenu 2\n",
     "BOX [Question] Replace it?\nBOX [Message] answer yes\n"
     "BOX [Question] Replace it?\nBOX [Message] answer no\n",
     0},
    {"yes_no_unanswered_is_no", "menu 2\n",
     "BOX [Question] Replace it?\nNOANSWER box [Question]\nBOX [Message] answer no\n", 0},
    {"answer_not_a_button", "box cancel\nmenu 2\n",
     "BOX [Question] Replace it?\nNOANSWER box [Question]\nBOX [Message] answer no\n", 2,
     "case:1: this answer was never asked for"},
    {"ok_box_leaves_other_answers", "box yes\nmenu 1\n", "BOX [Message] Hello\\nworld\n", 2,
     "case:1: this answer was never asked for"},
    // Dialogs from a template, controls by id.
    {"dialog_ok",
     "dialog TestDiaBox set 101 \" 7 apples\" set 102 3.25 click 202 scroll 300 99 ok\n"
     "menu 3\n",
     "BOX [Message] dialog 1 n=7 x=3.25 radio=202 scroll=99\n", 0},
    {"dialog_page_and_defaults", "dialog TestDiaBox scroll 300 pagedown ok\nmenu 3\n",
     "BOX [Message] dialog 1 n=12 x=2.5 radio=201 scroll=26\n", 0},
    {"dialog_cancel", "dialog TestDiaBox click 202 cancel\nmenu 3\n", "BOX [Message] dialog 0\n",
     0},
    {"dialog_unanswered", "menu 3\n", "NOANSWER dialog TestDiaBox\nBOX [Message] dialog -1\n", 0},
    {"dialog_other_name", "dialog NoiseDiaBox ok\nmenu 3\n",
     "NOANSWER dialog TestDiaBox\nBOX [Message] dialog -1\n", 2, "does not fit TestDiaBox"},
    {"dialog_left_open", "dialog TestDiaBox set 101 5\nmenu 3\n", "BOX [Message] dialog 0\n", 2,
     "case:2: dialog TestDiaBox is still open"},
    {"dialog_absent_control", "dialog TestDiaBox click 999 ok\nmenu 3\n",
     "BOX [Message] dialog 1 n=12 x=2.5 radio=201 scroll=10\n", 2,
     "control 999 is not in the dialog"},
    {"dialog_disabled_control", "dialog TestDiaBox click 400 ok\nmenu 3\n",
     "BOX [Message] dialog 1 n=12 x=2.5 radio=201 scroll=10\n", 2, "control 400 is disabled"},
    {"dialog_type_into_radio", "dialog TestDiaBox set 201 x ok\nmenu 3\n",
     "BOX [Message] dialog 1 n=12 x=2.5 radio=201 scroll=10\n", 2,
     "control 201 is not an edit field"},
    {"dialog_click_an_edit_field", "dialog TestDiaBox click 101 ok\nmenu 3\n",
     "BOX [Message] dialog 1 n=12 x=2.5 radio=201 scroll=10\n", 2, "control 101 is not a button"},
    {"dialog_actions_after_end", "dialog TestDiaBox ok click 202\nmenu 3\n",
     "BOX [Message] dialog 1 n=12 x=2.5 radio=201 scroll=10\n", 2,
     "ended before all its actions ran"},
    // File dialogs: the path in the dialog's folder, title, prompts, cancel, length limit.
    {"file_open", "file model.mod\nmenu 4\n", "BOX [Message] file model.mod $F/model.mod\n", 0},
    {"file_absolute", "file $F/model.mod\nmenu 4\n", "BOX [Message] file model.mod $F/model.mod\n",
     0},
    {"file_script_dir", "file $SCRIPT_DIR/model.mod\nmenu 4\n",
     "BOX [Message] file model.mod $F/model.mod\n", 0},
    {"file_cancel", "file cancel\nmenu 4\n", "BOX [Message] no file 2D Model File *.mod\n", 0},
    {"file_unanswered", "menu 4\n",
     "NOANSWER file [2D Model File]\nBOX [Message] no file 2D Model File *.mod\n", 0},
    // A file to read must exist: the dialog says so and asks again.
    {"file_missing_then_existing", "file new.mod\nfile model.mod\nmenu 4\n",
     "BOX [2D Model File] new.mod\\nThis file does not exist.\\nPlease choose an existing file.\n"
     "BOX [Message] file model.mod $F/model.mod\n",
     0},
    {"file_missing_then_nothing", "file new.mod\nmenu 4\n",
     "BOX [2D Model File] new.mod\\nThis file does not exist.\\nPlease choose an existing file.\n"
     "NOANSWER file [2D Model File]\nBOX [Message] no file 2D Model File *.mod\n",
     0},
    {"file_save_new", "file out.dat\nmenu 6\n", "BOX [Message] file out.dat $F/out.dat\n", 0},
    // A name without an extension takes the filter's, and the overwrite question asks for it.
    {"file_save_without_extension", "file edited\nmenu 6\n",
     "BOX [Message] file edited.mod $F/edited.mod\n", 0},
    {"file_save_without_extension_overwrite", "file model\nbox yes\nmenu 6\n",
     "BOX [2D Model File] model.mod already exists.\\nDo you want to replace it?\n"
     "BOX [Message] file model.mod $F/model.mod\n",
     0},
    {"file_save_overwrite", "file model.mod\nbox yes\nmenu 6\n",
     "BOX [2D Model File] model.mod already exists.\\nDo you want to replace it?\n"
     "BOX [Message] file model.mod $F/model.mod\n",
     0},
    {"file_path_too_long", "file /tmp/a/very/long/name/model.mod\nmenu 9\n",
     "BOX [2D Model File] The path\\n/tmp/a/very/long/name/model.mod\\nis too long: it has 31 "
     "characters, and at most 23 are allowed.\nBOX [Message] no file 2D Model File *.mod\n",
     0},
    {"file_answer_before_box", "file model.mod\nmenu 2\nmenu 4\n",
     "BOX [Question] Replace it?\nNOANSWER box [Question]\nBOX [Message] answer no\n"
     "BOX [Message] file model.mod $F/model.mod\n",
     0},
    // The pump inside a running command: abort keys, close, a second command.
    {"abort_q", "queue key q\nmenu 5\n", "BOX [Message] stopped abort at 0, next empty\n", 0},
    {"abort_Q", "queue key Q\nmenu 5\n", "BOX [Message] stopped abort at 0, next empty\n", 0},
    {"abort_esc", "queue key esc\nmenu 5\n", "BOX [Message] stopped abort at 0, next empty\n", 0},
    {"abort_after_other_key",
     "queue key x\nqueue key q\nqueue key y\nmenu 5\nexpect text \"key x\"\n"
     "expect text \"key y\"\n",
     "BOX [Message] stopped abort at 0, next empty\n", 0},
    {"close_held_until_command_returns", "queue close\nmenu 5\n",
     "BOX [Message] stopped quit at 0, next quit\nBOX [Message] closing\n", 0},
    {"nothing_after_close", "queue close\nmenu 5\nmenu 1\n",
     "BOX [Message] stopped quit at 0, next quit\nBOX [Message] closing\n", 2,
     "case:3: the program has ended"},
    {"expect_after_close", "close\nexpect box closing\n", "BOX [Message] closing\n", 0},
    {"second_command_refused", "queue menu 1\nmenu 5\n", "BEEP\nBOX [Message] completed\n", 0},
    {"queued_without_pump_runs_after", "queue menu 1\nmenu 8\n",
     "BOX [Message] screen 1024x768 client 1007x726 memory 512\nBOX [Message] Hello\\nworld\n", 0},
    {"optimise_runs_as_a_command", "queue menu 1\noptimise\n", "BEEP\nBOX [Message] optimising\n",
     0},
    {"optimise_takes_nothing", "optimise now\n", "", 2, "case:1: optimise takes nothing"},
    {"idle_keys_go_to_the_window", "key q\nkey esc\nexpect text \"key q\"\n", "", 0},
    // Menu by text, popups, removed items.
    {"menu_by_text", "menu \"Test/Hello\"\n", "BOX [Message] Hello\\nworld\n", 0},
    {"menu_item_removed_on_open", "menu \"Test/Ask\"\n", "", 2, "no item \"Ask\""},
    {"menu_removed_id_reachable", "popup Test\nmenu 2\n",
     "BOX [Question] Replace it?\nNOANSWER box [Question]\nBOX [Message] answer no\n", 0},
    {"queue_menu_by_text", "queue menu \"Test/Hello\"\nmenu 5\n", "BEEP\nBOX [Message] completed\n",
     0},
    {"no_such_popup", "popup Tools\n", "", 2, "no popup \"Tools\""},
    // Start line, window, painting, mouse.
    {"start_screen_memory", "start screen 800 600 memory 256\nmenu 8\n",
     "BOX [Message] screen 800x600 client 783x558 memory 256\n", 0},
    {"start_fails", "start memory 32\nexpect box Insufficient*\n",
     "BOX [Message] Insufficient memory to start\n", 0},
    {"nothing_after_failed_start", "start memory 32\nmenu 1\n",
     "BOX [Message] Insufficient memory to start\n", 2, "case:2: the program has ended"},
    {"start_after_action", "menu 1\nstart\n", "", 2, "case:2: start must come before"},
    // A machine larger than any real one is refused before anything is allocated for it.
    {"screen_too_large", "start screen 2147483647 100\n", "", 2,
     "case:1: screen size too large: at most 7680 x 4320"},
    {"screen_of_4_gb", "start screen 20000 20000\n", "", 2, "case:1: screen size too large"},
    {"huge_memory", "start memory 2147483647\n", "", 2,
     "case:1: memory must be at most 1048576 MiB"},
    {"first_paint_and_title", "expect text painted\nexpect title \"Test*\"\n", "", 0},
    {"wrong_title", "expect title \"Other*\"\n", "", 2, "the title is \"Test program\""},
    {"paint_inside_command", "expect text painted\nmenu 7\nexpect text painted\n", "", 0},
    {"click_canvas_pixel",
     "click left 10 20\nscroll v 30\nclick right 10 50\n"
     "expect text \"mouse 0 10 20\"\nexpect text \"mouse 1 10 20\"\n",
     "", 0},
    {"click_hidden_next", "click next\n", "", 2, "not shown"},
    // Checks and script errors.
    {"expect_in_order", "menu 1\nmenu 2\nexpect box Hello*\nexpect box answer*\nexpect beep\n",
     "BOX [Message] Hello\\nworld\nBOX [Question] Replace it?\nNOANSWER box [Question]\n"
     "BOX [Message] answer no\n",
     2, "case:5: expect beep"},
    {"expect_each_once", "menu 1\nexpect box \"Hello\\nworld\"\nexpect box Hello*\nmenu 1\n",
     "BOX [Message] Hello\\nworld\n", 2, "case:3: expect box \"Hello*\""},
    {"expect_beep", "menu 99\nexpect beep\n", "BEEP\n", 0},
    {"expect_box_caption", "menu 2\nexpect box \"[Question] Replace*\"\n",
     "BOX [Question] Replace it?\nNOANSWER box [Question]\nBOX [Message] answer no\n", 0},
    {"expect_box_wrong_caption", "menu 1\nexpect box \"[Question]*\"\n",
     "BOX [Message] Hello\\nworld\n", 2, "case:2: expect box"},
    {"unknown_line_runs_nothing", "menu 1\nfrobnicate now\n", "", 2,
     "case:2: unknown action 'frobnicate'"},
    {"malformed_lines", "box maybe\nkey\nclick up 1 2\nstart screen 10\nmenu 0\n", "", 2,
     "case:5: menu takes"},
    {"unclosed_quote", "menu \"Test/Hello\n", "", 2, "case:1: unclosed quote"},
    {"unconsumed_file", "file model.mod\nmenu 1\n", "BOX [Message] Hello\\nworld\n", 2,
     "case:1: this answer was never asked for"},
    {"unconsumed_dialog", "dialog TestDiaBox ok\n", "", 2,
     "case:1: this answer was never asked for"},
    {"comments_and_blanks", "# a comment\n\n   menu 1   # and another\n",
     "BOX [Message] Hello\\nworld\n", 0},
};

TEST_F(Runner, ScriptCases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // $F is replaced in both script and expected output, so absolute paths match the per-test
        // folder.
        RunResult r = run_case(replace_all(c.script, "$F", folder));
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_EQ(r.out, replace_all(c.out, "$F", folder));
        if (c.code != 0) {
            EXPECT_NE(r.err.find(c.why), std::string::npos) << r.err;
        }
        // Every run, failing ones included, must leave no command marked as running, or the next
        // case would be refused.
        EXPECT_FALSE(ui::command_running());
        // A successful file dialog changes the current directory, so it is put back before the
        // next case.
        sys::set_current_dir(start_dir_);
    }
}

// A script path that is a folder (or missing) is refused, not run as an empty script.
TEST_F(Runner, ScriptThatIsNoFileIsRefused) {
    std::ostringstream out, err;
    headless::RunOptions options;
    options.out = &out;
    options.err = &err;
    headless::AppHooks hooks;
    hooks.start = start_app;
    // The folder path is refused with exit_failed, with the reason that it is not a regular file.
    EXPECT_EQ(headless::run_script(folder, options, hooks), headless::exit_failed);
    EXPECT_EQ(err.str(), folder + ": cannot read the script: it is not a regular file\n");
    // The error stream is cleared so the second message can be compared exactly.
    err.str("");
    EXPECT_EQ(headless::run_script(folder + "/none.vds", options, hooks), headless::exit_failed);
    // A missing file reports the system's error text after the same prefix.
    EXPECT_EQ(err.str(), folder + "/none.vds: cannot read the script: No such file or directory\n");
}

TEST_F(Runner, FileDialogMakesTheFolderCurrent) {
    // A chosen file makes its folder the current directory.
    ASSERT_EQ(run_case("file model.mod\nmenu 4\n").code, 0);
    EXPECT_EQ(sys::current_dir(), folder);
    sys::set_current_dir(start_dir_);
    // A cancelled dialog leaves the current directory as it was.
    ASSERT_EQ(run_case("file cancel\nmenu 4\n").code, 0);
    EXPECT_EQ(sys::current_dir(), start_dir_);
}

TEST_F(Runner, TranscriptHoldsTextBoxesAndBeeps) {
    std::string path = folder + "/transcript.txt";
    RunResult r = run_case("key a\nmenu 1\nmenu 99\nclick left 3 4\n", path);
    ASSERT_EQ(r.code, 0) << r.err;
    // The transcript holds canvas text as TEXT lines along with boxes and beeps, in the order they
    // happened: first paint, key, box, beep, click.
    EXPECT_EQ(test_support::read_file(path),
              "TEXT painted\nTEXT key a\nBOX [Message] Hello\\nworld\nBEEP\n"
              "TEXT mouse 0 3 4\n");
    // Standard output holds only the boxes and beeps.
    EXPECT_EQ(r.out, "BOX [Message] Hello\\nworld\nBEEP\n");
}

TEST_F(Runner, WatchedCanvasTextGoesToTheTranscript) {
    gfx::Canvas back(100, 40);
    std::ostringstream out, err;
    headless::RunOptions o;
    o.out = &out;
    o.err = &err;
    headless::AppHooks hooks;
    hooks.start = [&](const headless::StartSettings&) {
        ui::watch_canvas(back);
        ui::Handlers h;
        h.command = [&](int id) {
            back.text_out(0, 0, "off-screen " + std::to_string(id));
            if (id == 2) ui::stop_watching(back);
        };
        ui::set_handlers(h);
        return true;
    };
    EXPECT_EQ(headless::run_script_text("menu 1\nexpect text \"off-screen 1\"\nmenu 2\nmenu 3\n"
                                        "expect text \"off-screen 3\"\n",
                                        "watch", folder, o, hooks),
              headless::exit_failed);
    EXPECT_NE(err.str().find("watch:5:"), std::string::npos) << err.str();
}

TEST_F(Runner, ChildWindowsPaintOnlyWhenShown) {
    int status_paints = 0, next_clicks = 0;
    std::ostringstream out, err;
    headless::RunOptions o;
    o.out = &out;
    o.err = &err;
    headless::AppHooks hooks;
    // The status child is placed at width 120 but hidden, so command 1's invalidate paints
    // nothing. Showing it in command 2 gives the only paint. The next child is shown by command 3,
    // so both clicks reach the handler.
    hooks.start = [&](const headless::StartSettings&) {
        ui::Handlers h;
        h.paint_status = [&] {
            ++status_paints;
            EXPECT_EQ(ui::child_canvas(ui::Child::status).width(), 120);
        };
        h.child_mouse_down = [&](ui::Child c, ui::MouseButton, int, int) {
            if (c == ui::Child::next) ++next_clicks;
        };
        h.command = [](int id) {
            if (id == 1) ui::invalidate_status(); // hidden: no paint
            if (id == 2) ui::show_child(ui::Child::status, true);
            if (id == 3) ui::show_child(ui::Child::next, true);
        };
        ui::set_handlers(h);
        ui::place_child(ui::Child::status, 0, 690, 120, 18);
        return true;
    };
    EXPECT_EQ(headless::run_script_text("menu 1\nmenu 2\nmenu 3\nclick next\nclick next\n", "child",
                                        folder, o, hooks),
              headless::exit_ok)
        << err.str();
    EXPECT_EQ(status_paints, 1);
    EXPECT_EQ(next_clicks, 2);
}

} // namespace

namespace {

// A window of its own that forwards every question to the script and adds one key press.
class WrappingBackend final : public ui::Backend {
  public:
    // `s_` is the runner's script backend, which answers questions and supplies events. `boxes_`
    // is the caller's counter, kept by reference.
    WrappingBackend(ui::Backend& script, int& boxes) : s_(script), boxes_(boxes) {}
    // Every message box is counted, then answered by the script.
    int message_box(const std::string& t, const std::string& c, unsigned f) override {
        ++boxes_;
        return s_.message_box(t, c, f);
    }
    void beep() override { s_.beep(); }
    bool file_dialog(const ui::FileRequest& r, std::string& p) override {
        return s_.file_dialog(r, p);
    }
    int run_dialog(const ui::DialogTemplate& t, const ui::DialogProc& p) override {
        return s_.run_dialog(t, p);
    }
    // Title, menu and cursor changes are ignored, since this backend draws nothing of its own.
    void title_changed() override {}
    ui::Size client_size() override { return s_.client_size(); }
    ui::Size screen_size() override { return s_.screen_size(); }
    void set_scroll(ui::Bar b, int lo, int hi, int page, int pos) override {
        s_.set_scroll(b, lo, hi, page, pos);
    }
    int scroll_pos(ui::Bar b) override { return s_.scroll_pos(b); }
    void invalidate() override { s_.invalidate(); }
    // Always reports being in front.
    bool is_foreground() override { return true; }
    gfx::Canvas& window_canvas() override { return s_.window_canvas(); }
    void menu_changed() override {}
    void child_changed(ui::Child c) override { s_.child_changed(c); }
    void invalidate_child(ui::Child c) override { s_.invalidate_child(c); }
    gfx::Canvas& child_canvas(ui::Child c) override { return s_.child_canvas(c); }
    void cursor_changed() override {}
    bool show_help(const std::string& f, const std::string& t) override {
        return s_.show_help(f, t);
    }
    // The first call yields one key 'w' before any event from the script. Every later call
    // forwards to the script backend.
    bool next_event(ui::Event& e) override {
        if (!typed_) {
            typed_ = true;
            e = ui::Event();
            e.kind = ui::EventKind::key;
            e.id = 'w';
            return true;
        }
        return s_.next_event(e);
    }

  private:
    ui::Backend& s_;
    int& boxes_;
    bool typed_ = false;
};

TEST_F(Runner, WrappedBackendTakesItsEventsAndTheScriptsAnswers) {
    std::ostringstream out, err;
    headless::RunOptions o;
    o.out = &out;
    o.err = &err;
    int boxes = 0;
    // The runner passes its script backend, and the returned wrapper becomes the backend the
    // program uses.
    o.wrap_backend = [&](ui::Backend& script) {
        return std::unique_ptr<ui::Backend>(std::make_unique<WrappingBackend>(script, boxes));
    };
    headless::AppHooks hooks;
    hooks.start = start_app;
    EXPECT_EQ(headless::run_script_text("box yes\nmenu 2\nqueue key q\nmenu 5\n"
                                        "expect text \"key w\"\n",
                                        "wrapped", folder, o, hooks),
              headless::exit_ok)
        << err.str();
    // The question is answered yes by the script. The queued q still aborts the loop at its first
    // pump, because the added 'w' was taken before the loop started.
    EXPECT_EQ(out.str(), "BOX [Question] Replace it?\nBOX [Message] answer yes\n"
                         "BOX [Message] stopped abort at 0, next empty\n");
    // Three boxes pass through the wrapper: the question, the answer and the stop report.
    EXPECT_EQ(boxes, 3);
}

} // namespace
