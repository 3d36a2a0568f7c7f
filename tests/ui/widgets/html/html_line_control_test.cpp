// The one-line HTML control on the DejaVu faces: segment positions with the monospace gaps, the
// monospace size matched to the regular ascent, shared backgrounds, the fade past the width, and
// links through the menu delegate and the desktop opener.
#include "platform/font/font_measure.h"
#include "platform/window/command_string.h"
#include "render/support/recording_render_context.h"
#include "render/text/font_glyph_cache.h"
#include "ui/widgets/html/html_control_support.h"
#include "ui/widgets/html/html_line_control.h"
#include "ui/widgets/html/html_link.h"
#include "ui/widgets/support/widget_test_support.h"

#include <gtest/gtest.h>

namespace {

using zarirevu::line_monospace;

// These tests follow a one-line HTML control from markup through layout and drawing to clicks.
// make_line builds the control with fixed faces, a measure fills its segment positions, and draw
// sends calls to a context that keeps their geometry, so painted edges can be compared with
// laid-out ones. Bounds are set before a draw because their width decides where the fade begins.
// The link tests place a line in a window and aim a press and a release at the middle of a
// segment.
struct recorded_fade {
    vec2 origin;
    // Both are distances from origin.x, so a test adds origin.x before it compares them with the
    // control's width.
    float start, end;
};

struct recorded_gradient {
    rect band;
    rgba8 from, to;
};

// Keeps the geometry of the calls these tests look at, in control units (no transform is set).
class geometry_context : public test_support::recording_render_context {
public:
    std::vector<std::pair<rect, std::vector<float>>> rounded;
    std::vector<recorded_gradient> gradients;
    std::vector<std::pair<vec2, vec2>> lines;
    std::vector<recorded_fade> fades;
    int plain_runs = 0;

    void draw_rounded_rect(rect* r, rgba8 fill, float* radii, border_style* border) override {
        // The radii arrive as a bare pointer, so the four values are copied out here to outlive
        // the call.
        rounded.push_back({*r, {radii[0], radii[1], radii[2], radii[3]}});
        recording_render_context::draw_rounded_rect(r, fill, radii, border);
    }
    void draw_linear_gradient(rect* r, vec2* p1, vec2* p2, rgba8 c1, rgba8 c2) override {
        gradients.push_back({*r, c1, c2});
        // The base class still gets the call, so its own record stays complete beside the
        // geometry.
        recording_render_context::draw_linear_gradient(r, p1, p2, c1, c2);
    }
    void draw_line(vec2* p0, vec2* p1, const line_style& style) override {
        lines.push_back({*p0, *p1});
        recording_render_context::draw_line(p0, p1, style);
    }
    // Glyph runs are only counted and not passed on to the base, so a test that wants their
    // arguments has to use the plain recording context.
    void draw_glyphs(px_font*, vec2, rgba8, const fx_layout*, bool) override { ++plain_runs; }
    void draw_glyphs_faded(px_font*, vec2 origin, rgba8, const fx_layout*, bool, float start,
                           float end) override {
        fades.push_back({origin, start, end});
    }
};

// The monospace size is left unset on purpose: the control picks it from the regular font when it
// measures.
SP<html_line_control> make_line(const std::string& html, float size = 11) {
    SP<html_line_control> c(new html_line_control);
    c->regular_font().set_face("DejaVu Sans");
    c->regular_font().set_size({size, false});
    c->monospace_font().set_face("DejaVu Sans Mono");
    c->set_html(html);
    return c;
}

class html_line_control_test : public html_control_test {};

TEST_F(html_line_control_test, segments_sit_side_by_side_with_room_around_monospace_runs) {
    struct layout_case {
        const char* html;
        // The gap before each segment, in units.
        std::vector<double> gaps;
    };
    // A gap of 2 stands wherever text changes between regular and monospace, and before a
    // monospace run that opens the line. Two monospace runs in a row get none between them, so the
    // last case reads 2, 0, 2.
    const layout_case cases[] = {
        {"plain <b>bold</b> <i>slanted</i>", {0, 0, 0, 0}},
        {"<tt>code</tt>", {2}},
        {"a <tt>x</tt> b", {0, 2, 2}},
        {"<tt>x</tt><code>y</code> z", {2, 0, 2}},
    };
    for (const layout_case& c : cases) {
        SCOPED_TRACE(c.html);
        const SP<html_line_control> line = make_line(c.html);
        // Positions come from this layout pass, so it has to run before they are read.
        const measure_result size = line->measure({0, 0});
        const auto& segments = line->segments().segments;
        const auto& positions = line->positions();
        ASSERT_EQ(positions.size(), c.gaps.size());
        const html_line_metrics metrics = line->line_metrics();
        double x = 0;
        for (std::size_t i = 0; i < positions.size(); ++i) {
            // x walks the line as the layout should: the gap first, then the segment's own width
            // in the font its flags select. A wrong gap therefore shifts the later segments too.
            x += c.gaps[i];
            const double w = line->segment_font(segments[i].flags).text_width(segments[i].text);
            EXPECT_NEAR(positions[i].x0, x, 1e-3) << i;
            EXPECT_NEAR(positions[i].x1, x + w, 1e-3) << i;
            const bool mono = segments[i].flags & line_monospace;
            EXPECT_EQ(positions[i].y, mono ? metrics.monospace_y : metrics.regular_y);
            EXPECT_EQ(positions[i].bottom, mono ? metrics.monospace_bottom : metrics.regular_bottom);
            x += w;
        }
        // Nothing is added after the last segment, so a lone monospace run measures 2 plus its
        // text width, without a matching gap on the right.
        EXPECT_NEAR(size.preferred.x, x, 1e-3);
        EXPECT_EQ(size.preferred.y, std::max(metrics.regular_bottom, metrics.monospace_bottom));
        // A narrower room gives that width; (0, 0) asks for the natural one.
        EXPECT_NEAR(line->measure({x / 2, 10}).preferred.x, x / 2, 1e-9);
    }
}

TEST_F(html_line_control_test, monospace_size_matches_the_regular_ascent_and_then_locks) {
    for (const float size : {8.0f, 11.0f, 13.0f, 20.0f, 31.0f}) {
        SCOPED_TRACE(size);
        const SP<html_line_control> line = make_line("a <tt>b</tt>", size);
        // The monospace size is chosen during this call, which is why it is read only afterwards.
        line->measure({0, 0});
        const float target = line->regular_font().ascent();
        const float chosen = line->monospace_size();
        ASSERT_GT(chosen, 0);
        // A separate descriptor measures the face at other sizes, because the control's own
        // monospace font is locked by now.
        font_descriptor probe;
        probe.set_face("DejaVu Sans Mono");
        probe.set_size({chosen, false});
        const float ascent = probe.ascent();
        EXPECT_LE(ascent, target);
        // With a target of 10.2, an ascent of 9.4 is near enough, while 9.0 is accepted only if
        // the next point size would go above 10.2.
        if (ascent < target - 1) {
            // Only when one point more overshoots may the match stay below the band.
            probe.set_size({chosen + 1, false});
            EXPECT_GT(probe.ascent(), target);
        }
        EXPECT_EQ(line->monospace_font().size().size, chosen);
        EXPECT_TRUE(line->monospace_font().locked());
        // A locked descriptor ignores the new face, so the matched size cannot end up applied to
        // another font.
        line->monospace_font().set_face("DejaVu Serif");
        EXPECT_EQ(line->monospace_font().face(), "DejaVu Sans Mono");
        const html_line_metrics m = line->line_metrics();
        // The baseline is the lower of the two runs' own baselines, each being the run's top plus
        // its font's ascent.
        EXPECT_EQ(
            m.baseline,
            std::max(m.regular_y + line->regular_font().ascent(),
                     m.monospace_y +
                         double(font_ascent_descent(line->segment_font(line_monospace).font()).ascent)));
    }
}

TEST_F(html_line_control_test, a_new_regular_size_lays_out_again_and_matches_monospace_again) {
    const SP<html_line_control> line = make_line("a <tt>b</tt>", 11);
    const double small = line->measure({0, 0}).preferred.x;
    const float small_mono = line->monospace_size();
    // The size changes through the font descriptor and not through the control, so the next
    // measure has to notice it and drop the old layout and the old monospace match.
    line->regular_font().set_size({22, false});
    const double large = line->measure({0, 0}).preferred.x;
    // The font size doubles but the 2 unit gaps do not grow with it, so the test asks for clearly
    // wider text and not for an exact factor.
    EXPECT_GT(large, small * 1.5);
    EXPECT_GT(line->monospace_size(), small_mono);
    // The same text again keeps the layout.
    line->set_html("a <tt>b</tt>");
    EXPECT_EQ(line->positions().size(), 2u);
}

TEST_F(html_line_control_test, neighbouring_monospace_runs_share_one_background) {
    const SP<html_line_control> line = make_line("<tt>a</tt><tt>b</tt> c <tt>d</tt>");
    line->set_monospace_background_color(rgba8{0xFF00FFFF});
    const double natural = line->measure({0, 0}).preferred.x;
    // The 20 spare units keep the whole text inside the width, so no fade mixes with the
    // backgrounds.
    line->set_bounds({0, 0, natural + 20, 20});
    geometry_context context;
    line->draw(context, {0, 0, 1000, 100});
    const auto& p = line->positions();
    // The segments are a, b, the regular text around c, and d, so indexes 0 and 1 form one
    // background and index 3 the other.
    ASSERT_EQ(p.size(), 4u);
    ASSERT_EQ(context.rounded.size(), 2u);
    // The background reaches 2 units past its run into the gap on either side. The first run
    // starts at x 2, so its background starts at 0.
    EXPECT_EQ(context.rounded[0].first.x0, p[0].x0 - 2);
    EXPECT_EQ(context.rounded[0].first.x1, p[1].x1 + 2);
    EXPECT_EQ(context.rounded[1].first.x0, p[3].x0 - 2);
    // The last run ends the line with no gap after it, so its background stops at the text's edge.
    EXPECT_EQ(context.rounded[1].first.x1, p[3].x1);
    EXPECT_EQ(context.rounded[0].second, (std::vector<float>{2, 2, 2, 2}));
    EXPECT_TRUE(context.gradients.empty());
    EXPECT_TRUE(context.fades.empty());
}

TEST_F(html_line_control_test, text_past_the_width_fades_over_the_last_eight_units) {
    const SP<html_line_control> line =
        make_line("first <a href=\"velv:x\">linked words here</a> <tt>mono text</tt> rest");
    line->set_monospace_background_color(rgba8{0xFF00FFFF});
    line->measure({0, 0});
    const auto& p = line->positions();
    // Index 1 is the link and index 3 the monospace run; the regular text around them takes 0, 2
    // and 4.
    ASSERT_EQ(p.size(), 5u);
    // The width ends inside the link.
    const double w = (p[1].x0 + p[1].x1) / 2;
    line->set_bounds({0, 0, w, 20});
    geometry_context context;
    line->draw(context, {0, 0, w, 20});
    // Segments starting right of the clip are not visited.
    ASSERT_EQ(context.fades.size(), 1u);
    // The text before the link ends left of the fade, so it is drawn as a plain run and only the
    // link's text fades.
    EXPECT_EQ(context.plain_runs, 1);
    // The fade is given relative to the run's origin. For a width of 100 and a run starting at 30,
    // start would be 62 and end 70.
    EXPECT_NEAR(context.fades[0].origin.x + context.fades[0].start, w - 8, 1e-3);
    EXPECT_NEAR(context.fades[0].origin.x + context.fades[0].end, w, 1e-3);
    // The link's underline: solid to the fade start, then a gradient to nothing.
    ASSERT_EQ(context.lines.size(), 1u);
    EXPECT_NEAR(context.lines[0].first.x, p[1].x0, 1e-3);
    EXPECT_NEAR(context.lines[0].second.x, w - 8, 1e-3);
    ASSERT_EQ(context.gradients.size(), 1u);
    EXPECT_NEAR(context.gradients[0].band.x0, w - 8, 1e-3);
    EXPECT_NEAR(context.gradients[0].band.x1, w, 1e-3);
    // The underline's gradient ends fully transparent at the width itself.
    EXPECT_EQ(context.gradients[0].to, rgba8{0});

    // A monospace background reaching past the width: square right corners, then the gradient.
    const double w2 = (p[3].x0 + p[3].x1) / 2;
    line->set_bounds({0, 0, w2, 20});
    // A second context is needed because the first one still holds the calls of the earlier draw.
    geometry_context context2;
    line->draw(context2, {0, 0, w2, 20});
    ASSERT_EQ(context2.rounded.size(), 1u);
    // Entries 1 and 2 are the right corners. They are square because the gradient continues the
    // background from there and rounding would leave notches at the seam.
    EXPECT_EQ(context2.rounded[0].second, (std::vector<float>{2, 0, 0, 2}));
    EXPECT_NEAR(context2.rounded[0].first.x1, w2 - 8, 1e-3);
    ASSERT_FALSE(context2.gradients.empty());
    // The gradient starts in the full background colour, so it joins the solid part without a
    // visible step.
    EXPECT_EQ(context2.gradients[0].from, rgba8{0xFF00FFFF});
}

TEST_F(html_line_control_test, opacity_scales_every_colour) {
    const SP<html_line_control> line = make_line("x");
    line->set_opacity(2);
    // Values above 1 are clamped, not stored as given.
    EXPECT_EQ(line->opacity(), 1);
    line->set_opacity(0.5f);
    EXPECT_EQ(line->opacity(), 0.5f);
    line->set_bounds({0, 0, 100, 20});
    test_support::recording_render_context context;
    line->draw(context, {0, 0, 100, 20});
    const auto runs = context.calls_of("draw_glyphs");
    ASSERT_EQ(runs.size(), 1u);
    // The colour is printed with alpha in the top byte. Half of 255 is 127.5, which rounds to 128
    // or 0x80, over black text.
    EXPECT_NE(runs[0].arguments.find("80000000"), std::string::npos) << runs[0].arguments;
}

class html_line_links : public html_control_test {
protected:
    SP<html_line_control> open_line() {
        // The line splits into seven segments: the links sit at 1, 3 and 5, the regular text at 0,
        // 2, 4 and 6.
        SP<html_line_control> c =
            make_line("go <a href=\"velv:say hello\">cmd</a> <a href=\"https://example.com/a "
                      "b\">web</a> <a href=\"file:///etc/passwd\">file</a> plain");
        window_ = open(c.get(), 800, 40);
        // Positions must exist before point_of can look up a segment.
        c->measure({0, 0});
        return c;
    }
    vec2 point_of(const html_line_control& c, std::size_t segment) {
        const auto& at = c.positions()[segment];
        const rect origin = c.bounds_in_window();
        // Positions are relative to the control while mouse events use window coordinates, so the
        // control's origin in the window is added.
        return {origin.x0 + (at.x0 + at.x1) / 2, origin.y0 + (at.y + at.bottom) / 2};
    }
    bool click(html_line_control& c, vec2 point, int32_t button = px_button_left) {
        px_window_t* native = c.window()->native_window();
        c.handle_event(mouse_button_event(native, point, button, 1));
        // Only the answer to the release is returned; the press before it is needed to make it a
        // click.
        return c.handle_event(mouse_button_event(native, point, button, 0));
    }
    window_impl* window_ = nullptr;
};

TEST_F(html_line_links, command_links_run_through_the_delegate_and_others_do_nothing) {
    const SP<html_line_control> c = open_line();
    ASSERT_NE(window_, nullptr);
    ASSERT_EQ(c->segments().segments.size(), 7u);
    EXPECT_EQ(c->first_link_target(), substring("velv:say hello"));
    const vec2 at = point_of(*c, 1);
    EXPECT_TRUE(click(*c, at));
    ASSERT_EQ(delegate.runs.size(), 1u);
    // The command arrives without its velv: prefix, together with the point of the click.
    EXPECT_EQ(delegate.runs[0].command, make_event_args(substring("say hello"), at, 0));
    // The file link and the plain text both take the click but start nothing, which the unchanged
    // run count below confirms.
    EXPECT_TRUE(click(*c, point_of(*c, 5)));
    EXPECT_TRUE(click(*c, point_of(*c, 6)));
    EXPECT_FALSE(click(*c, point_of(*c, 1), px_button_right));
    EXPECT_EQ(delegate.runs.size(), 1u);

    int32_t cursor = 0;
    EXPECT_TRUE(c->cursor_at(point_of(*c, 3), cursor));
    EXPECT_EQ(cursor, 3);
    // The reset matters: the link left 3 here, and the check over plain text would otherwise read
    // that old value.
    cursor = 0;
    EXPECT_TRUE(c->cursor_at(point_of(*c, 6), cursor));
    EXPECT_EQ(cursor, 0);
}

TEST_F(html_line_links, web_links_reach_the_desktop_opener_as_one_argument) {
    const std::string record = run_with_fake_opener([&] {
        const SP<html_line_control> c = open_line();
        ASSERT_NE(window_, nullptr);
        EXPECT_TRUE(click(*c, point_of(*c, 3)));
    });
    // The space in the address stays inside the single argument and does not split it in two.
    EXPECT_EQ(record, "1|https://example.com/a b\n");
    EXPECT_TRUE(delegate.runs.empty());
}

// A line that embeds outside text (a palette row's detail piece) follows no command link.
TEST_F(html_line_links, command_links_of_outside_lines_run_nothing) {
    const SP<html_line_control> c = open_line();
    ASSERT_NE(window_, nullptr);
    EXPECT_TRUE(c->document_is_own()) << "the program's own lines are the default";
    // Ownership is set after the layout and still takes effect at the click.
    c->set_document_is_own(false);
    EXPECT_TRUE(click(*c, point_of(*c, 1)));
    EXPECT_TRUE(delegate.runs.empty());
    int32_t cursor = 0;
    EXPECT_TRUE(c->cursor_at(point_of(*c, 1), cursor));
    EXPECT_EQ(cursor, link_cursor_kind) << "it still reads as a link";
}

} // namespace
