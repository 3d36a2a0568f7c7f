// Filter rows with the DejaVu faces: the baselines of all labels on one line, the hint pushed right
// of the text and cut at the key column, detail lines indented only without a kind column, and the
// tool tip a faux label shows only when it is cut.
#include "ui/widgets/filter/filter_line_control.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/font/font_lookup.h"
#include "platform/font/font_measure.h"
#include "ui/widgets/filter/faux_filter_label_control.h"
#include "ui/widgets/filter/filter_label_control.h"
#include "ui/widgets/filter/manual_layout_container_control.h"
#include "ui/widgets/support/widget_test_support.h"

namespace {

using filter_line_control_test = widget_font_test;

struct row_parts {
    SP<label_control> kind;
    SP<filter_label_control> label;
    SP<faux_filter_label_control> right;
    SP<faux_filter_label_control> hint;
    SP<filter_line_control> row;
};

row_parts make_row(bool with_kind, const std::string& text, const std::string& right, const std::string& hint,
                   std::vector<SP<control>> details = {}) {
    static std::vector<std::string> texts;
    texts.push_back(text);
    row_parts p;
    if (with_kind)
        p.kind = new label_control("f");
    p.label = new filter_label_control(true, false);
    p.label->set_text(texts.back());
    if (!right.empty())
        p.right = new faux_filter_label_control(right);
    if (!hint.empty())
        p.hint = new faux_filter_label_control(hint);
    p.row = new filter_line_control("kind", p.kind.get(), nullptr, p.label.get(), p.right.get(), p.hint.get(),
                                    std::move(details));
    p.row->main_box()->set_content_margin({6, 3, 5, 2});
    if (with_kind)
        p.row->kind_box()->set_content_margin({2, 1, 2, 1});
    return p;
}

void lay_out(filter_line_control& row, double width) {
    const vec2 size = row.measure({width, 100}).preferred;
    row.set_bounds({0, 0, width, size.y});
    row.on_layout();
}

double char_width(label_control& l) {
    return font_em_width(*l.font().font());
}

TEST_F(filter_line_control_test, every_label_of_a_row_sits_on_one_baseline) {
    row_parts p = make_row(true, "src/Main.cpp", "Ctrl+K", "a hint");
    lay_out(*p.row, 600);
    const double label_baseline = p.label->bounds().y0 + p.label->font().ascent();
    EXPECT_EQ(p.kind->bounds().y0 + p.kind->font().ascent(), label_baseline);
    EXPECT_EQ(p.right->bounds().y0 + p.right->font().ascent(), label_baseline);
    EXPECT_EQ(p.hint->bounds().y0 + p.hint->font().ascent(), label_baseline);
    // The title font is the tallest, so the label sits right under the main box's top margin.
    EXPECT_EQ(p.label->bounds().y0, 3);
    // The kind column is one "M" wide plus its margins; the key binding ends at the inner right
    // edge of the row, in main-box coordinates.
    EXPECT_EQ(p.row->kind_width(), std::ceil(char_width(*p.kind)) + 4);
    EXPECT_EQ(p.row->main_box()->bounds().x0, p.row->kind_width());
    EXPECT_EQ(p.right->bounds().x1, 600 - p.row->kind_width() - 5);
    EXPECT_EQ(p.row->text_left(), p.row->kind_width() + 6);
}

TEST_F(filter_line_control_test, a_crowded_hint_starts_after_the_text_and_stops_at_the_key_column) {
    row_parts p =
        make_row(false, "a rather long entry text", "Ctrl+Shift+P", "a long annotation that will not fit");
    const double c_right = char_width(*p.right);
    const double c_hint = char_width(*p.hint);
    const double text_width = p.label->measure({0, 0}).preferred.x;
    const double key_width = p.right->measure({0, 0}).preferred.x;
    // The key column reserves more than its text: placed from the right, the hint would overlap
    // the entry text.
    p.right->set_min_chars(20);
    const double width = 6 + text_width + 2 * c_hint + 40 + 2 * c_right + key_width + 5;
    lay_out(*p.row, width);
    const rect key = p.right->bounds();
    const rect hint = p.hint->bounds();
    EXPECT_EQ(key.x1 - key.x0, key_width);
    EXPECT_EQ(hint.x0, 6 + text_width + 2 * c_hint);
    EXPECT_LE(hint.x1, key.x0 - 2 * c_right + 1e-9);
    EXPECT_GT(hint.x1, hint.x0);
    EXPECT_EQ(p.hint->tool_tip(), "a long annotation that will not fit");
    EXPECT_TRUE(p.right->tool_tip().empty());
}

TEST_F(filter_line_control_test, detail_lines_are_indented_only_without_a_kind_column) {
    for (bool with_kind : {false, true}) {
        SCOPED_TRACE(with_kind);
        const SP<label_control> detail(new label_control("detail"));
        row_parts p = make_row(with_kind, "entry", "", "", {detail});
        lay_out(*p.row, 300);
        const manual_layout_container_control& box = *p.row->main_box();
        EXPECT_EQ(detail->bounds().x0, with_kind ? 6 : 6 + box.indent());
        EXPECT_EQ(detail->bounds().y0, p.label->bounds().y1 + box.spacing());
        // The row ends at the detail line plus the main box's bottom margin.
        EXPECT_EQ(p.row->height(), detail->bounds().y1 + 2);
    }
}

TEST_F(filter_line_control_test, a_faux_label_shows_a_tool_tip_only_when_cut) {
    const SP<faux_filter_label_control> mono(new faux_filter_label_control("Ctrl+K  Ctrl+U"));
    mono->font().set_face("DejaVu Sans Mono");
    const double c = char_width(*mono);
    const double full = mono->measure({0, 0}).preferred.x;
    const struct {
        double room;
        uint64_t max_chars;
        double width;
        bool tool_tip;
    } cases[] = {
        {1000, 40, full, false},
        {0, 40, 0, false},
        // Eight characters would end in a space: the cut backs off to "Ctrl+K".
        {8 * c + 1, 40, 6 * c, true},
        {1000, 3, 3 * c, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.room);
        mono->set_tool_tip("stale");
        const vec2 fit = fit_faux_label(*mono, {k.room, 20}, k.max_chars);
        EXPECT_NEAR(fit.x, k.width, 1e-6);
        if (k.room > 0)
            EXPECT_EQ(mono->tool_tip(), k.tool_tip ? mono->text() : "");
    }
}

} // namespace

namespace {

// A theme whose monospace face is the test fonts' own.
class mono_theme : public fake_theme {
public:
    explicit mono_theme(std::string face) { font_face_ = std::move(face); }
};

TEST_F(filter_line_control_test, an_html_hint_takes_the_theme_s_monospace_face_even_when_locked) {
    const SP<html_faux_filter_label_control> hint(new html_faux_filter_label_control);
    hint->set_html("run <tt>git status</tt>");
    hint->monospace_font().set_face("DejaVu Serif");
    hint->monospace_font().set_locked(true);
    const SP<mono_theme> theme(new mono_theme("DejaVu Sans Mono"));
    hint->set_theme(theme.get());
    EXPECT_EQ(hint->monospace_font().face(), "DejaVu Sans Mono");
    EXPECT_TRUE(hint->monospace_font().locked());
    // The filter label's colours are accepted by name so one theme rule fits every label of a row.
    set_property(*hint, "match_fg", value(value::array{value(1), value(2), value(3), value(255)}));
    set_property(*hint, "color", value(value::array{value(10), value(20), value(30), value(255)}));
    EXPECT_EQ(hint->fg(), (rgba8{0xFF1E140A}));
    EXPECT_FALSE(get_property(*hint, "fg_blend").boolean_value());
}

} // namespace
