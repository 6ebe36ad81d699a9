// Contour levels: data range, automatic levels, contour-values files, and the contour dialogs
// driven through the headless backend.
#include "fixture.h"

#include "display/contour_levels.h"

#include <cmath>
#include <map>

namespace {
using display_test::Session;
using test_support::TempDir;

// Copies the first n levels into a vector so that a whole prefix can be compared in one
// expectation. An n of 0 or below gives an empty vector rather than a reversed range.
std::vector<float> first(const float* levels, int n) {
    return std::vector<float>(levels, levels + (n > 0 ? n : 0));
}

// array_maxmin returns the minimum of the first n values and writes the maximum through its
// pointer. In the cases with n of 1 and 0, both ends are values[0] (3), so the first element seeds
// the range even when nothing is scanned.
TEST(ArrayMaxMin, ScansForTheRange) {
    const float values[5] = {3.0f, -1.0f, 7.0f, 7.5f, 2.0f};
    const struct {
        int n;
        float min, max;
    } cases[] = {{5, -1.0f, 7.5f}, {3, -1.0f, 7.0f}, {1, 3.0f, 3.0f}, {0, 3.0f, 3.0f}};
    for (const auto& c : cases) {
        float hi = 0.0f;
        EXPECT_FLOAT_EQ(array_maxmin(c.n, values, &hi), c.min) << c.n;
        EXPECT_FLOAT_EQ(hi, c.max) << c.n;
    }
}

// choose_contours takes the maximum before the minimum, and its mode argument is 1 for linear and
// 2 for logarithmic spacing. It returns 1 on success. Linear levels sit at the middle of equal
// steps: with 0..16 and 16 levels the step is 1, so the levels run 0.5, 1.5, .., 15.5.
TEST(AutomaticLevels, LinearAndLogarithmicSpacing) {
    Session s;
    float levels[max_contour_levels];
    ASSERT_EQ(choose_contours(Progdisplay, 16, levels, 1, 16.0f, 0.0f), 1);
    for (int k = 0; k < 16; ++k)
        EXPECT_FLOAT_EQ(levels[k], 0.5f + k) << k;
    EXPECT_FLOAT_EQ(Progdisplay.contour_step, 1.0f);

    // Logarithmic levels split the ratio max/min into n+1 equal factors and start half a factor
    // above the minimum. For 1..1000 the factor is 1000^(1/17), about 1.5, so the first level is
    // its square root, about 1.22. The tolerance is relative to each level.
    ASSERT_EQ(choose_contours(Progdisplay, 16, levels, 2, 1000.0f, 1.0f), 1);
    const double factor = std::pow(1000.0, 1.0 / 17.0);
    for (int k = 0; k < 16; ++k)
        EXPECT_NEAR(levels[k], std::sqrt(factor) * std::pow(factor, k), 2e-6 * levels[k]) << k;

    // Equal limits: data_max becomes data_min + 100; reversed limits are swapped.
    ASSERT_EQ(choose_contours(Progdisplay, 10, levels, 1, 5.0f, 5.0f), 1);
    // With both limits at 5, the maximum becomes 105, giving a step of 10 over 10 levels. The
    // first level is 5 + 5 = 10 and the last is 5 + 95 = 100.
    EXPECT_FLOAT_EQ(levels[0], 10.0f);
    EXPECT_FLOAT_EQ(levels[9], 100.0f);
    EXPECT_FLOAT_EQ(Progdisplay.data_max, 105.0f);
    // The limits are passed as 0 and 11 in reversed order and are swapped, so 11 levels over 0..11
    // have a step of 1 and begin at 0.5.
    ASSERT_EQ(choose_contours(Progdisplay, 11, levels, 1, 0.0f, 11.0f), 1);
    EXPECT_FLOAT_EQ(levels[0], 0.5f);
    // Logarithmic spacing of data reaching zero or below falls back to linear.
    ASSERT_EQ(choose_contours(Progdisplay, 10, levels, 2, 10.0f, -10.0f), 1);
    // The linear fallback spans -10..10 with 10 levels, so the step is 2. The first level is -10 +
    // 1 = -9 and the last is -10 + 19 = 9.
    EXPECT_FLOAT_EQ(levels[0], -9.0f);
    EXPECT_FLOAT_EQ(levels[9], 9.0f);
}

// Mode 4 asks for the factor through ContourLogBox. The preset radio button follows the ratio
// max/min, and the factor read back is stored as contour_step.
TEST(UserLogarithmicLevels, FactorPresetByRangeAndTypedFactorInItsRange) {
    const struct {
        float min, max;
        const char* steps;
        int choice;
        float factor;
    } cases[] = {
        {1.0f, 5.0f, "ok", 0, std::pow(2.0f, 0.25f)},     // ratio 5: radio 142
        {1.0f, 10.0f, "ok", 1, std::pow(2.0f, 0.33333f)}, // ratio exactly 10: radio 143
        {1.0f, 100.0f, "ok", 2, std::sqrt(2.0f)},         // ratio exactly 100: radio 144
        {1.0f, 100.0f, "click 145 ok", 3, 2.0f},
        {1.0f, 100.0f, "click 146 set 148 2.5 ok", 4, 2.5f},
        {1.0f, 100.0f, "click 146 set 148 1.05 ok", 4, 1.05f},
        // A factor that is no factor of the range is refused; the next one is taken.
        {1.0f, 100.0f, "click 146 set 148 -1.5 ok set 148 1.5 ok", 4, 1.5f},
        {1.0f, 100.0f, "click 146 set 148 3.0 ok set 148 1.5 ok", 4, 1.5f},
        {1.0f, 100.0f, "click 146 set 148 1.0 ok set 148 1.5 ok", 4, 1.5f},
    };
    for (const auto& c : cases) {
        Session s;
        float levels[max_contour_levels];
        // The script steps through the log dialog, then answers yes to the Retain Contour Values
        // box that follows it.
        s.answer(std::string("dialog ContourLogBox ") + c.steps + "\nbox yes");
        // User logarithmic levels start at the minimum itself, not half a factor above it, so the
        // second level is exactly min * factor.
        ASSERT_EQ(choose_contours(Progdisplay, 16, levels, 4, c.max, c.min), 1) << c.steps;
        EXPECT_EQ(Progdisplay.log_factor_choice, c.choice) << c.max << " " << c.steps;
        EXPECT_FLOAT_EQ(Progdisplay.contour_step, c.factor) << c.steps;
        EXPECT_FLOAT_EQ(levels[0], c.min);
        EXPECT_FLOAT_EQ(levels[1], c.min * c.factor);
        EXPECT_TRUE(s.showed("BOX [Retain Contour Values] You have choosen the following "
                             "boundary values :-\\nBoundary    Resistivity value\\n     1      "
                             "1.0000\\n"));
        // The range message appears only where a first typed factor (-1.5, 3.0 or 1.0) falls
        // outside 1.05..2.5. Each of those cases ends on 1.5, so the flag is the comparison with
        // 1.5.
        EXPECT_EQ(s.showed("BOX [Message] The contour increase factor must be a number from "
                           "1.05 to 2.5."),
                  c.factor == 1.5f);
        EXPECT_TRUE(s.answered()) << s.err.str();
    }
}

// Cancel makes choose_contours return 2 and sets dialog_result to 2. The radio clicked before
// cancel (145, choice 3) does not stick: the choice goes back to 2, the preset for a ratio of 100.
TEST(UserLogarithmicLevels, CancelPutsBackThePresetFactor) {
    Session s;
    float levels[max_contour_levels];
    s.answer("dialog ContourLogBox click 145 cancel");
    EXPECT_EQ(choose_contours(Progdisplay, 16, levels, 4, 100.0f, 1.0f), 2);
    EXPECT_EQ(Progdisplay.log_factor_choice, 2);
    EXPECT_EQ(dialog_result, 2);
    EXPECT_FALSE(s.showed("Retain Contour Values"));
    EXPECT_TRUE(s.answered()) << s.err.str();
}

TEST(UserLinearLevels, TypedMinimumAndSpacingAskAgainOrCancel) {
    Session s;
    float levels[max_contour_levels];
    // Field 152 holds the minimum and field 153 the spacing. A minimum of -5 with a spacing of 2
    // gives -5, -3, -1, starting at the typed minimum.
    s.answer("dialog ContourLinearBox set 152 -5 set 153 2 ok\nbox yes");
    ASSERT_EQ(choose_contours(Progdisplay, 10, levels, 3, 20.0f, -5.0f), 1);
    EXPECT_EQ(first(levels, 3), (std::vector<float>{-5.0f, -3.0f, -1.0f}));

    // A spacing of 0 or below is refused; No then Yes opens the dialog again.
    s.answer("dialog ContourLinearBox set 152 0 set 153 0 ok set 153 -5 ok set 153 2 ok\n"
             "box no\nbox yes\ndialog ContourLinearBox set 152 1 set 153 1 ok\nbox yes");
    // Spacings 0 and -5 are each refused with a message while the dialog stays open, and 2 is
    // accepted. The Retain box then lists 0 and 2 as boundaries 1 and 2; answering no and then yes
    // reopens the dialog, where 1 and 1 are taken.
    ASSERT_EQ(choose_contours(Progdisplay, 10, levels, 3, 20.0f, 0.0f), 1);
    EXPECT_EQ(first(levels, 3), (std::vector<float>{1.0f, 2.0f, 3.0f}));
    EXPECT_TRUE(s.showed("BOX [Message] The contour spacing value must be a number above 0.\n"
                         "BOX [Message] The contour spacing value must be a number above 0.\n"
                         "BOX [Retain Contour Values]"));
    EXPECT_TRUE(s.showed("     2      2.0000")); // the first answer's spacing

    s.answer("dialog ContourLinearBox set 152 1 set 153 1 ok\nbox no\nbox no");
    // Answering no to both boxes abandons the levels, and choose_contours returns 2.
    EXPECT_EQ(choose_contours(Progdisplay, 10, levels, 3, 20.0f, 0.0f), 2);

    // An empty field or one of text is no 0: the dialog stays open and names the field.
    s.answer("dialog ContourLinearBox set 153 1 ok set 152 abc ok set 152 4 ok\nbox yes");
    ASSERT_EQ(choose_contours(Progdisplay, 10, levels, 3, 20.0f, 0.0f), 1);
    EXPECT_EQ(first(levels, 2), (std::vector<float>{4.0f, 5.0f}));
    EXPECT_TRUE(s.showed("BOX [Message] The minimum contour value must be a number.\n"
                         "BOX [Message] The minimum contour value must be a number."));
    s.answer("dialog ContourLinearBox cancel");
    EXPECT_EQ(choose_contours(Progdisplay, 10, levels, 3, 20.0f, 0.0f), 2);
    EXPECT_EQ(dialog_result, 2);
    EXPECT_TRUE(s.answered()) << s.err.str();
}

TEST(SelectContours, ChoiceBoxesByTheSignOfTheData) {
    Session s;
    float levels[max_contour_levels];
    s.answer("dialog ContourChoiceBox ok"); // logarithmic is preset
    // select_contours takes the minimum before the maximum, the reverse of choose_contours, and
    // returns the number of levels. Here the last argument 1 yields 16 levels and 2 yields 10, the
    // same counts set_ncontours gives for 1 and 2.
    EXPECT_EQ(select_contours(Progdisplay, Systemsettings, 1.0f, 1000.0f, levels, 1), 16);
    EXPECT_EQ(Progdisplay.contour_choice, 2);
    EXPECT_NEAR(levels[0], std::sqrt(std::pow(1000.0, 1.0 / 17.0)), 1e-5);

    // Data reaching zero take the negative-range box, with linear levels preset.
    s.answer("dialog ContourNegBox ok");
    // A minimum of 0 picks ContourNegBox. Its linear preset over 0..10 with 10 levels has a step
    // of 1, so the first level is 0.5.
    EXPECT_EQ(select_contours(Progdisplay, Systemsettings, 0.0f, 10.0f, levels, 2), 10);
    EXPECT_FLOAT_EQ(levels[0], 0.5f);
    EXPECT_EQ(Progdisplay.contour_dialog_result, 1);

    // Clicking 163 and then cancelling returns 0 levels and leaves contour_choice at 1.
    s.answer("dialog ContourChoiceBox click 163 cancel");
    EXPECT_EQ(select_contours(Progdisplay, Systemsettings, 1.0f, 10.0f, levels, 1), 0);
    EXPECT_EQ(Progdisplay.contour_choice, 1);
    EXPECT_TRUE(s.answered()) << s.err.str();
}

TEST(SelectContours, TitleLinesByQuantity) {
    const struct {
        int quantity;
        const char *choice, *negative;
    } cases[] = {{0, "Set Resistivity Contour Values", "Set Resistivity Contour Values"},
                 {1, "Set I.P. Contour Values", "Set I.P. Contour Values"},
                 {2, "Set Sensitivity Contour Values", "Set Sensitivity Contour Values"},
                 {3, "Set Uncertainity Contour Values", "Set Uncertainity Contour Values"},
                 {4, "Set Time Constant Contour Values", "Set Time Constant Contour Values"},
                 {5, "Set Cole Exponent Contour Values", "Set Cole Exponent Contour Values"},
                 {6, "Set Phase Contour Values", "Set I.P. Contour Values"},
                 {9, "Set I.P. Contour Values", "Set I.P. Contour Values"}};
    for (const auto& c : cases) {
        Session s;
        // contour_quantity chooses the title. Quantity 6 is the one case where the two boxes
        // differ, and 9, beyond the listed titles, reads as I.P. in both.
        Progdisplay.contour_quantity = c.quantity;
        std::string titles[2];
        s.answer("dialog ContourChoiceBox ok\ndialog ContourNegBox ok");
        for (int k = 0; k < 2; ++k) {
            // contour_dialog returns a procedure for the chosen box. The wrapper forwards every
            // event to it and keeps whatever it reports as handled.
            const ui::DialogProc proc =
                contour_dialog(Progdisplay, k == 0 ? ContourChoiceBoxProc : ContourNegBoxProc);
            ui::run_dialog(k == 0 ? ContourChoiceBox : ContourNegBox,
                           [&](ui::Dialog& d, ui::DialogEvent e, const ui::DialogArgs& a) {
                               const bool handled = proc(d, e, a);
                               // The title control's text is read after every event, so what
                               // remains is the text the box held when it closed.
                               titles[k] = d.text(k == 0 ? 984 : 985);
                               return handled;
                           });
        }
        EXPECT_EQ(titles[0], c.choice);
        EXPECT_EQ(titles[1], c.negative);
    }
}

TEST(SelectContours, TypedValuesAreSortedAndDuplicatesOfferAnotherChoice) {
    Session s;
    float levels[max_contour_levels];
    std::string typed = "dialog UdfBWDiaBox";
    const float values[10] = {9, 3, 1, 7, 5, 2, 4, 8, 6, 10};
    for (int k = 0; k < 10; ++k)
        typed += " set " + std::to_string(171 + k) + " " + std::to_string(int(values[k]));
    s.answer("dialog ContourChoiceBox click 164 ok\n" + typed + " ok click 187");
    ASSERT_EQ(select_contours(Progdisplay, Systemsettings, 1.0f, 10.0f, levels, 2), 10);
    for (int k = 0; k < 10; ++k)
        EXPECT_FLOAT_EQ(levels[k], float(k + 1)) << k;

    // Only field 171 is typed, so the empty fields read as 0 and collide. Answering yes to the
    // duplicate box goes back to ContourChoiceBox, where clicking 160 gives 16 levels over 1..16.
    s.answer("dialog ContourChoiceBox click 164 ok\ndialog UdfDiaBox set 171 2 click 187\n"
             "box yes\ndialog ContourChoiceBox click 160 ok");
    EXPECT_EQ(select_contours(Progdisplay, Systemsettings, 1.0f, 16.0f, levels, 1),
              16); // empty fields are 0: duplicates
    EXPECT_TRUE(s.showed("BOX [Select contour intervals again] At least two of the contours "
                         "have the same value!\\nDo you want to select the contour intervals "
                         "again?"));
    // Clicking 188 in the typed-values box ends the selection with 0 levels.
    s.answer("dialog ContourChoiceBox click 164 ok\ndialog UdfDiaBox click 188\n");
    EXPECT_EQ(select_contours(Progdisplay, Systemsettings, 1.0f, 16.0f, levels, 1), 0);
    EXPECT_TRUE(s.answered()) << s.err.str();
}

// A contour-values file padded past 50 bytes with a comment of no digits, signs or points.
std::string values_file(const std::string& numbers) {
    // The comment line adds enough bytes to pass the 50-byte floor. It holds no digit, sign or
    // point, so it adds no number to the file.
    return numbers + "\n(contour values of the test section, written by hand)\n";
}

// n values 1, 2, .., n in a contour-values file.
std::string counted_values(int n) {
    // The count goes first, then the values. For example, n = 3 gives "3\n1 2 3 " before the
    // padding line.
    std::string t = std::to_string(n) + "\n";
    for (int k = 1; k <= n; ++k)
        t += std::to_string(k) + " ";
    return values_file(t);
}

// Builds the sorted levels that counted_values(n) should be read back as.
std::vector<float> one_to(int n) {
    std::vector<float> v;
    for (int k = 1; k <= n; ++k)
        v.push_back(float(k));
    return v;
}

// The colour scale has 17 colours: a file of more than 16 values (whose bands would take the
// drawing tools' magenta, white and black, or, at 32, draw no section at all) is refused with
// the number it can take. Comments may hold signs and points ("ohm-m", "two-layer."): they were
// read as a count of 0 and the file refused. Every refusal says what is wrong and where (the
// first line alone was shown): a file of 50 bytes or fewer, a word with digits that is no
// number, a count that is no whole number of at least 1, fewer values than the count, two equal
// values.
TEST(ContourValuesFile, SortedOnReadAndBadFilesRefused) {
    Session s;
    TempDir dir;
    // In these expected texts, "\\n" is the escaped line break shown inside one box, while the
    // closing "\n" ends that box's entry in the session output.
    const auto file_error = [](const std::string& reason) {
        return "BOX [Error Message] There is an error in the file with the contour values!\\n" +
               reason + "\n";
    };
    const auto too_many = [](int n) {
        return "BOX [Error Message] The file gives " + std::to_string(n) +
               " contour values, but the colour scale shows at most 16.\\nPlease use a file "
               "with 16 contour values or fewer.\\nLine 1 holds " +
               std::to_string(n) + ".\n";
    };
    // The byte counts are traced from the cases. The 36-byte file is "5\n" (2) + "5 1 3 2 4\n"
    // (10) + a 24-byte line. The 50-byte file is "8\n" plus eight 6-byte lines, which is refused
    // because the size must be above 50. The 2060-byte file is a 60-byte values file plus 2000
    // spaces.
    const auto size = [&](int bytes) {
        return file_error("The file holds " + std::to_string(bytes) +
                          " bytes; a file of contour values holds more\\nthan 50 and fewer than "
                          "2000 (a comment line after the\\nvalues makes a short one long "
                          "enough).");
    };
    // Each case gives a label, the file's bytes, the levels expected back (empty when refused) and
    // the box the refusal must show.
    const struct {
        const char* what;
        std::string bytes;
        std::vector<float> levels;
        std::string box;
    } cases[] = {
        {"unsorted", values_file("5\n5 1 3\n2 4"), {1, 2, 3, 4, 5}, ""},
        {"any separators", values_file("3, 30.5; 10 / 2e1"), {10, 20, 30.5f}, ""},
        {"a comment of ohm-m",
         "Contour values of the section in ohm-m\n5\n10\n20\n30\n40\n50\n",
         {10, 20, 30, 40, 50},
         ""},
        {"a comment of a two-layer model.",
         "Levels of the two-layer model, in ohm.m.\n4\n-1.5 2.5 .5 4\n",
         {-1.5f, 0.5f, 2.5f, 4},
         ""},
        {"36 bytes", "5\n5 1 3 2 4\nshort file, no comment..", {}, size(36)},
        {"50 bytes", "8\n100.1\n200.2\n300.3\n400.4\n500.5\n600.6\n700.7\n800.8\n", {}, size(50)},
        {"2000 bytes", values_file("2 1 2") + std::string(2000, ' '), {}, size(2060)},
        {"duplicates",
         values_file("3\n1 2\n2"),
         {},
         "BOX [Error message] At least two of the contours have the same value!\\nError in "
         "format for file with contour values.\\nThe value 2 stands in lines 2 and 3.\n"},
        {"16 values", counted_values(16), one_to(16), ""},
        {"17 values", counted_values(17), {}, too_many(17)},
        {"31 values", counted_values(31), {}, too_many(31)},
        {"32 values", counted_values(32), {}, too_many(32)},
        {"count 33", values_file("33 1 2 3"), {}, too_many(33)},
        {"count 0",
         values_file("0 1 2 3"),
         {},
         file_error("Line 1 holds 0, the number of contour values,\\nwhich must be a whole "
                    "number of at least 1.")},
        {"count -2",
         values_file("-2 1 2 3"),
         {},
         file_error("Line 1 holds -2, the number of contour values,\\nwhich must be a whole "
                    "number of at least 1.")},
        {"count 2.5",
         values_file("2.5 1 2 3"),
         {},
         file_error("Line 1 holds 2.5, the number of contour values,\\nwhich must be a whole "
                    "number of at least 1.")},
        {"fewer numbers",
         values_file("6\n1 2 3 4 5"),
         {},
         file_error("Line 1 gives 6 contour values, but the file holds\\n5 numbers after it.")},
        // A number in the comment before the values is their count: the file's own count
        // was taken for a level and its last value left out, without a word.
        {"a number in the comment",
         "Contour levels of model 2, in ohm-m\n5\n10\n20\n30\n40\n50\n",
         {},
         file_error("Line 1 gives 2 contour values, but the file holds\\n6 numbers after it "
                    "(line 4 holds 20).\\nA number in a comment is read as a value.")},
        {"a value with a letter",
         values_file("4\n1\n2\n3x\n4"),
         {},
         file_error("Line 4 holds \"3x\" where a number belongs.")},
        {"a value beyond a float",
         values_file("2\n1 1e39"),
         {},
         file_error("Line 2 holds 1e39, beyond the range of a value.")},
        {"no numbers",
         std::string(60, 'x'),
         {},
         file_error("The file holds no number: its first number gives\\nhow many contour values "
                    "follow.")},
    };
    // Every case reuses one file name and clears the output, so showed() and output() see only
    // that case's messages.
    for (const auto& c : cases) {
        s.out.str("");
        const std::string path = dir.write("levels.val", c.bytes);
        float levels[max_contour_levels];
        // The levels are prefilled with -77 as a marker, so a refused file can be checked to have
        // written nothing into the array.
        for (float& l : levels)
            l = -77.0f;
        const int n = read_contour_values_file(path.c_str(), levels);
        // A refused file must return 0, the size of its empty expected levels. A good file returns
        // its value count and shows nothing.
        EXPECT_EQ(n, int(c.levels.size())) << c.what;
        if (n > 0) {
            EXPECT_EQ(first(levels, n), c.levels) << c.what;
            EXPECT_EQ(s.output(), "") << c.what;
        } else {
            EXPECT_FLOAT_EQ(levels[0], -77.0f) << c.what;
            EXPECT_TRUE(s.showed(c.box)) << c.what << ": " << s.output();
        }
    }
    float levels[max_contour_levels];
    s.out.str("");
    // A file that does not exist returns 0 without showing any box.
    EXPECT_EQ(read_contour_values_file(dir.file("missing.val").c_str(), levels), 0);
    EXPECT_EQ(s.output(), "");
}

TEST(SelectContours, ValuesFileFromTheFileDialog) {
    Session s;
    TempDir dir;
    // program_dir is pointed at the temporary folder, and the file dialog answer ("file " plus a
    // path) names the values file written there.
    model::copy_text(Systemsettings.program_dir, sizeof Systemsettings.program_dir,
                     dir.path.c_str());
    const std::string path = dir.write("set.val", values_file("4\n40 10 30 20"));
    float levels[max_contour_levels];
    s.answer("dialog ContourChoiceBox click 165 ok\nfile " + path);
    // The four values are read from the chosen file and come back sorted as 10, 20, 30, 40.
    EXPECT_EQ(select_contours(Progdisplay, Systemsettings, 1.0f, 50.0f, levels, 1), 4);
    EXPECT_EQ(first(levels, 4), (std::vector<float>{10, 20, 30, 40}));

    // No file chosen: another choice is offered.
    s.answer("dialog ContourNegBox click 165 ok\nfile cancel\nbox yes\ndialog ContourNegBox ok");
    // After the file dialog is cancelled and yes is answered, ContourNegBox opens again. Its
    // preset gives 16 levels here with the last argument 1.
    EXPECT_EQ(select_contours(Progdisplay, Systemsettings, -1.0f, 9.0f, levels, 1), 16);
    EXPECT_TRUE(s.showed("BOX [Select contour intervals again] I cannot find the file with the "
                         "contour values!"));
    EXPECT_TRUE(s.answered()) << s.err.str();
}

} // namespace
