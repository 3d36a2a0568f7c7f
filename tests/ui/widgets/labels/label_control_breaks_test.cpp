// Tabs and line breaks in label text (git's error output, help texts cut after each line feed):
// laid out as blanks up to a tab stop and as new lines, never handed to the font, where they would
// show as missing-glyph boxes. Checked on pixels of a headless window against a reviewed image.
#include <algorithm>
#include <string>
#include <vector>

#include "render/support/golden_image.h"
#include "ui/controls/containers/linear_container_control.h"
#include "ui/widgets/labels/label_control.h"
#include "ui/widgets/labels/label_lines.h"
#include "ui/widgets/support/widget_test_support.h"
#include "ui/window/support/window_test_support.h"

namespace {

// Checks how labels lay out tabs and line breaks at three levels: the split into display lines,
// the measured size, and the pixels of a window. The split is tested on plain strings without
// fonts, while the other two need the test fonts set up first. The image test fixes its colours
// and margins through a theme, so only the text layout and its drawing should change the picture.
value breaks_rgba(int r, int g, int b) {
    return value(value::array{value(r), value(g), value(b), value(255)});
}

TEST(label_display_lines, tabs_become_blanks_to_the_next_stop_and_line_feeds_new_lines) {
    struct line_case {
        const char* text;
        std::vector<std::string> lines;
    };
    // Stops lie every four characters: ab is followed by two blanks, while abcd already stands on
    // a stop and gets four. One final line feed adds no line, an empty line in the middle is kept,
    // and a carriage return is dropped.
    const line_case cases[] = {
        {"plain", {"plain"}},
        {"", {""}},
        {"\tfile", {"    file"}},
        {"ab\tc", {"ab  c"}},
        {"abcd\te", {"abcd    e"}},
        {"\u00e9t\u00e9\tx", {"\u00e9t\u00e9 x"}}, // stops count characters, not bytes
        {"help text\n", {"help text"}},
        {"one\ntwo", {"one", "two"}},
        {"one\r\ntwo\r\n", {"one", "two"}},
        {"progress 50%\rprogress 100%", {"progress 50%progress 100%"}},
        {"\n", {""}},
        {"a\n\nb", {"a", "", "b"}},
    };
    for (const line_case& c : cases)
        EXPECT_EQ(label_display_lines(c.text), c.lines) << c.text;
}

class label_breaks_test : public window_test {
protected:
    static void SetUpTestSuite() { test_support::use_test_fonts(); }

    static SP<label_control> make_label(const std::string& text) {
        return SP<label_control>(new label_control(text));
    }
};

TEST_F(label_breaks_test, tabs_and_line_feeds_measure_as_laid_out_text) {
    const SP<label_control> one = make_label("error: x");
    const vec2 single = one->measure({1000, 1000}).preferred;
    // The text before the tab has six characters, so the next stop is at 8 and the tab equals two
    // blanks.
    const SP<label_control> blanks = make_label("error:  x");
    EXPECT_EQ(make_label("error:\tx")->measure({1000, 1000}).preferred.x,
              blanks->measure({1000, 1000}).preferred.x);
    // A final line feed must not make the label taller.
    EXPECT_EQ(make_label("error: x\n")->measure({1000, 1000}).preferred.y, single.y);
    const vec2 two = make_label("error: x\nhint: y")->measure({1000, 1000}).preferred;
    // Lines stack without extra space between them, so two lines are exactly twice as high as one.
    EXPECT_EQ(two.y, 2 * single.y);
    const vec2 hint = make_label("hint: y")->measure({1000, 1000}).preferred;
    // The widest line sets the width, whichever of the two it is.
    EXPECT_EQ(two.x, std::max(single.x, hint.x));
}

TEST_F(label_breaks_test, git_output_with_tabs_and_line_feeds_matches_its_reviewed_image) {
    const SP<fake_theme> theme(new fake_theme);
    theme->add("linear_container_control")
        .set("layer0.tint", breaks_rgba(250, 250, 250))
        .set("layer0.opacity", value(1.0))
        .set("content_margin", value(value::array{value(6), value(6), value(6), value(6)}))
        .set("spacing", value(4));
    // The theme is keyed by control class, so this one entry colours the labels in the column.
    theme->add("label_control").set("fg", breaks_rgba(20, 30, 60));
    const SP<linear_container_control> column(new linear_container_control(linear_container_control::column));
    column->set_theme(theme.get());
    const char* const texts[] = {
        "error: Your local changes would be overwritten:\n", "\tREADME\n", "\tsrc/main.c",
        "Shows the file list\nbeside the history.\n",        "done\r\n",
    };
    // Holds a reference to each label and gives its count as the insertion index, so the labels
    // keep the order of the texts.
    std::vector<SP<label_control>> made;
    for (const char* text : texts) {
        made.push_back(make_label(text));
        column->insert_child(made.back().get(), int32_t(made.size() - 1));
    }
    constexpr int width = 300, height = 120;
    window_impl* w = open(column.get(), width, height);
    ASSERT_NE(w, nullptr);
    // The window has to process its pending work before the pixels are read.
    pump();
    int drawn_width = 0, drawn_height = 0;
    std::vector<uint32_t> pixels = px_headless_pixels(w->native_window(), &drawn_width, &drawn_height);
    // The sizes are checked first because the comparison below passes the expected ones along with
    // the pixels.
    ASSERT_EQ(drawn_width, width);
    ASSERT_EQ(drawn_height, height);
    test_support::check_against_golden("label_tabs_and_line_breaks", pixels, width, height);
}

} // namespace
