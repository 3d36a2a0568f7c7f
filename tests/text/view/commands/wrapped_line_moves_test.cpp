// Line-end jumps on a wrapped line, laid out by the text view's renderer: "eol" stops at the end
// of the visual line first and "bol" at its start.
#include "render/support/text_font_support.h"
#include "render/text/font_factory.h"
#include "text/view/environment/standard_text_control_parts.h"
#include "text/view/render/token_renderer.h"
#include "text/view/render/token_renderer_factory.h"
#include "text/view/support/editing_script.h"

#include <gtest/gtest.h>

namespace {

using test_support::editing_fixture;

TEST(wrapped_line_moves, eol_and_bol_stop_at_the_visual_line_first) {
    test_support::use_test_fonts();
    px_canvas_font_factory fonts;
    token_renderer_factory layouts;
    editing_fixture f;
    f.services.fonts = &fonts;
    f.services.layouts = &layouts;
    f.view = make_sp<TextBufferView>(f.buffer, f.services);
    SP<settings> values = make_sp<settings>();
    values->set("font_face", value("DejaVu Sans Mono"));
    values->set("font_size", value(9));
    values->set("word_wrap", value(true));
    f.view->options(values, false);
    f.view->set_view_width(120);
    f.view->viewport_size = {120, 200};
    f.control = make_sp<skyline_text_control>(
        f.view.get(), text_control_init_data{.parts = &standard_text_control_parts()});

    const std::string line = "alpha beta gamma delta epsilon zeta eta theta iota kappa";
    f.load("|" + line + "\nnext");
    const int64_t line_end = int64_t(line.size());
    const double first_y = f.view->text_to_layout(0).y;
    const int64_t visual_end = f.view->layout_to_text({1e9, first_y});
    ASSERT_LT(visual_end, line_end) << "the line must wrap at this width";

    ASSERT_TRUE(f.run(R"(move_to {"to": "eol"})"));
    EXPECT_EQ(f.view->selection()->regions()[0].b, visual_end);
    f.run(R"(move_to {"to": "eol"})");
    EXPECT_EQ(f.view->selection()->regions()[0].b, line_end) << "again: the end of the text line";

    // From the middle of the last visual line "bol" goes to its start, then to the line's start.
    const int64_t inside = line_end - 2;
    f.load(line.substr(0, size_t(inside)) + "|" + line.substr(size_t(inside)) + "\nnext");
    const int64_t visual_start = f.view->layout_to_text({0, f.view->text_to_layout(inside).y});
    ASSERT_GT(visual_start, 0);
    f.run(R"(move_to {"to": "bol"})");
    EXPECT_EQ(f.view->selection()->regions()[0].b, visual_start);
    f.run(R"(move_to {"to": "bol"})");
    EXPECT_EQ(f.view->selection()->regions()[0].b, 0);
}

} // namespace
