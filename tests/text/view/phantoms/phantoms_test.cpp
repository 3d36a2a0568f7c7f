// Phantoms in the text control: wrappers kept by id and dropped when scrolled out, the full-width
// rule; inline diff phantoms (size cache, their read-only text, the hunk commands); HTML phantoms
// (margins, style refresh, the CSS of a view).
#include "render/support/text_font_support.h"
#include "text/buffer/support/view_fixture.h"
#include "text/view/control/caret_control.h"
#include "text/view/control/skyline_text_control.h"
#include "text/view/environment/standard_text_control_parts.h"
#include "text/view/inline_diff/inline_diff_phantom.h"
#include "text/view/phantoms/html_phantom.h"
#include "text/view/render/token_renderer.h"
#include "text/view/render/token_renderer_factory.h"
#include "ui/controls/commands/command.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// A box of a fixed size that counts the controls it makes.
struct box_phantom : control_phantom {
    double w = 50;
    double h = 20;
    bool full = false;
    // Counter owned by the test, which must outlive the phantom; null turns counting off.
    int* made = nullptr;
    // The offered width is ignored, so any other width seen on a wrapper comes from the control's
    // full-width rule.
    phantom_size measure(double) override { return {w, h}; }
    bool refresh() override { return false; }
    SP<control> make_control() override {
        if (made)
            ++*made;
        return make_sp<control>();
    }
    bool wants_full_width() const override { return full; }
};

// A text control over the fixture's buffer, with the gutter and line numbers off. The wrap width
// (300) differs from the control's width (400) so that a test can tell which of the two a phantom
// was stretched to.
struct text_control_host : view_fixture {
    token_renderer_factory renderers;
    SP<skyline_text_control> control;

    explicit text_control_host(const std::u32string& text, bool wrap = false) : view_fixture(text) {
        services.layouts = &renderers;
        values->set("word_wrap", value(wrap));
        values->set("line_numbers", value(false));
        values->set("gutter", value(false));
        // Replaces the fixture's view with one made after the renderers and settings above are in
        // place.
        view = make_view();
        view->set_view_width(300);
        view->viewport_size = {300, 100};
        control = make_sp<skyline_text_control>(
            view.get(), text_control_init_data{.parts = &standard_text_control_parts()});
        control->set_bounds({0, 0, 400, 100});
    }
    // Returns the id under which the control later files the phantom's wrapper.
    uint64_t add(text_region at, std::unique_ptr<PhantomObject> p, uint8_t kind = phantom_kind::under_line) {
        return buffer->add_phantom(this, at, std::move(p), kind);
    }
    // Marks the phantoms dirty before the layout, so that the layout goes through them again even
    // when nothing else has changed.
    void lay_out() {
        control->mark_phantoms_dirty();
        control->update_layout();
    }
};

TEST(phantoms, wrappers_are_kept_by_id_and_dropped_when_out_of_view) {
    text_control_host f(repeated_lines(3000));
    int made = 0;
    auto first = std::make_unique<box_phantom>();
    first->made = &made;
    const uint64_t top = f.add({2, 2}, std::move(first));
    auto second = std::make_unique<box_phantom>();
    second->made = &made;
    const uint64_t far = f.add({5 * 2000, 5 * 2000}, std::move(second));
    f.lay_out();
    ASSERT_EQ(f.control->phantom_controls().size(), 1u) << "only the phantom in view";
    // Holding a reference keeps the wrapper alive after the control drops it, which lets the last
    // part of the test ask for its parent.
    const SP<phantom_wrapper_control> wrapper = f.control->phantom_controls().at(top);
    EXPECT_EQ(wrapper->parent(), f.control.get());
    EXPECT_EQ(wrapper->first_child()->width(), 50);

    f.lay_out();
    EXPECT_EQ(f.control->phantom_controls().at(top), wrapper) << "the same wrapper again";
    // The count is unchanged after a second layout, so the phantom was not asked for another
    // control.
    EXPECT_EQ(made, 1);

    // Scrolls until the far phantom's line sits 20 below the top of the viewport, which leaves the
    // first phantom far above it.
    f.view->displayed_position = {0, f.view->text_to_layout(5 * 2000).y - 20};
    f.lay_out();
    ASSERT_EQ(f.control->phantom_controls().size(), 1u);
    EXPECT_TRUE(f.control->phantom_controls().count(far));
    EXPECT_EQ(wrapper->parent(), nullptr) << "scrolled out, removed";
    // Both phantoms share the counter: one control for the first and one for the second, which was
    // not made until it came into view.
    EXPECT_EQ(made, 2);
}

TEST(phantoms, full_width_phantoms_span_the_wrap_width_or_the_control) {
    // Widths: 0 the wrap width from the left edge, -1 to the control's right edge.
    struct row {
        bool wrap;
        bool full;
        double width;
    };
    for (const row& c :
         {row{true, true, 0}, row{false, true, -1}, row{false, false, 50}, row{true, false, 50}}) {
        text_control_host f(repeated_lines(3), c.wrap);
        auto p = std::make_unique<box_phantom>();
        p->full = c.full;
        const uint64_t id = f.add({0, 0}, std::move(p), phantom_kind::under_text);
        f.lay_out();
        const rect b = f.control->phantom_controls().at(id)->bounds();
        // Turns the row's marker into a width. For -1 the span runs from the wrapper's left edge
        // to the control's edge at 400, so a left edge of 8 would give 392.
        const double expected = c.width == 0 ? f.view->layout_width() : c.width < 0 ? 400 - b.x0 : c.width;
        EXPECT_EQ(b.x1 - b.x0, expected) << "wrap " << c.wrap << " full " << c.full;
        EXPECT_GT(b.x0, 0) << "from the text's left edge";
    }
}

struct inline_diff_host : text_control_host {
    inline_diff_host() : text_control_host(U"kept\nlines\n") {}
    // Builds the phantom as the control would, through the factory on the buffer, at offset 5:
    // just past "kept" and its newline, at the start of the second line. The run points straight
    // into the given text, so that text must live at least until the factory returns.
    std::unique_ptr<inline_diff_phantom> make(const std::u32string& text) {
        std::vector<token_run> runs;
        token_run run;
        run.begin = text.data();
        run.end = text.data() + text.size();
        run.scope = nullptr;
        runs.push_back(run);
        std::unique_ptr<PhantomObject> made = buffer->inline_diff_phantom_factory(5, runs);
        // The factory returns the base type; release() passes ownership through the cast so that
        // exactly one pointer owns the phantom. The cast is unchecked and relies on the factory
        // making this type.
        return std::unique_ptr<inline_diff_phantom>(static_cast<inline_diff_phantom*>(made.release()));
    }
};

TEST(inline_diff_phantoms, the_text_has_no_gutter_or_highlight_and_is_read_only) {
    inline_diff_host f;
    // make() calls the factory without checking it, so the test stops here if none is installed.
    ASSERT_TRUE(f.buffer->inline_diff_phantom_factory) << "the text control installed it";
    const std::u32string deleted = U"gone line\n";
    auto phantom = f.make(deleted);
    TextBufferView& view = phantom->view();
    EXPECT_EQ(view.buffer().all_characters(), deleted);
    EXPECT_FALSE(view.settings_record.gutter);
    EXPECT_FALSE(view.settings_record.line_numbers);
    EXPECT_FALSE(view.settings_record.highlight_line);
    EXPECT_FALSE(view.settings_record.draw_centered);
    EXPECT_TRUE(view.buffer().read_only);
    view.buffer().insertCharacters(0, u32_range(std::u32string(U"x")), true, false);
    EXPECT_EQ(view.buffer().all_characters(), deleted) << "edits are refused";
    EXPECT_TRUE(phantom->wants_full_width());
}

TEST(inline_diff_phantoms, sizes_are_cached_for_four_widths) {
    inline_diff_host f;
    auto phantom = f.make(U"abc\n");
    // Cache entries start out with width 0 and an empty size, so asking for 0 matches one of them
    // and no layout takes place.
    EXPECT_EQ(phantom->measure(0).width, 0) << "an untouched entry answers width 0";
    EXPECT_EQ(phantom->measure(0).height, 0);

    const phantom_size at100 = phantom->measure(100);
    EXPECT_EQ(at100.width, phantom->view().layout_extent_for_width(100).x + 1);
    EXPECT_GT(at100.height, 0);
    // Unlike 0, a negative width matches no untouched entry, so the text really is laid out, with
    // the width raised to 0.
    const phantom_size below = phantom->measure(-20);
    const vec2 at_zero = phantom->view().layout_extent_for_width(0);
    EXPECT_EQ(below.width, at_zero.x + 1) << "a width below the gutter lays out at 0";

    // Changing the text shows which widths are still answered from the cache.
    for (double w : {200.0, 300.0, 400.0})
        phantom->measure(w);
    TextBuffer& own = phantom->view().buffer();
    // The phantom's buffer refuses edits while this flag is set, so the insertion below would
    // change nothing.
    own.read_only = false;
    own.insertCharacters(0, u32_range(std::u32string(U"a much longer first line\n")), true, false);
    // The text now has one more line, so a fresh layout must be taller. The old height at 400 can
    // come from the cache alone, while the greater height at 100 shows that its entry was gone.
    EXPECT_EQ(phantom->measure(400).height, at100.height) << "cached";
    EXPECT_GT(phantom->measure(100).height, at100.height) << "the fifth width evicted the oldest";
}

TEST(inline_diff_phantoms, hide_diff_hunk_passes_prefer_hide_to_the_toggle) {
    inline_diff_host f;
    auto phantom = f.make(U"old\n");
    SP<control> shown = phantom->make_control();
    std::vector<std::unique_ptr<command>> commands;
    shown->create_commands(commands);
    command* hide = nullptr;
    command* revert = nullptr;
    for (auto& c : commands) {
        // The names are C strings, so == would compare addresses instead of text.
        if (std::strcmp(c->name(), "toggle_inline_diff") == 0)
            hide = c.get();
        if (std::strcmp(c->name(), "revert_hunk") == 0)
            revert = c.get();
    }
    ASSERT_NE(hide, nullptr);
    ASSERT_NE(revert, nullptr);
    EXPECT_STREQ(hide->caption(value(), nullptr), "Hide Diff Hunk");

    struct call {
        TextBuffer* buffer;
        text_region at;
        // Records which action ran: 1 or 0 is the flag given to the toggle, and -1 marks a revert,
        // which has no such flag.
        int prefer_hide;
    };
    std::vector<call> calls;
    // The actions are shared by the whole process, and the replacements capture this test's local
    // list. They are put back before the first assertion that could leave the test early, so no
    // later caller reaches a dead list.
    hunk_actions saved = inline_diff_hunk_actions();
    inline_diff_hunk_actions().toggle_inline_diff = [&](TextBuffer& b, const region_set& r, bool prefer) {
        calls.push_back({&b, r.regions.at(0), prefer ? 1 : 0});
    };
    inline_diff_hunk_actions().revert_hunks = [&](TextBuffer& b, const region_set& r) {
        calls.push_back({&b, r.regions.at(0), -1});
    };
    value prefer(value::object{{"prefer_hide", value(true)}});
    hide->run(prefer);
    // Without arguments the flag falls back to false, a plain toggle.
    hide->run(value());
    revert->run(value());
    inline_diff_hunk_actions() = saved;
    ASSERT_EQ(calls.size(), 3u);
    for (const call& c : calls) {
        // The phantom's view has a buffer of its own, but the commands must act on the buffer the
        // phantom sits in, with an empty region at the phantom's offset 5.
        EXPECT_EQ(c.buffer, f.buffer.get()) << "the parent buffer";
        EXPECT_EQ(c.at.a, 5);
        EXPECT_EQ(c.at.b, 5);
    }
    EXPECT_EQ(calls[0].prefer_hide, 1);
    EXPECT_EQ(calls[1].prefer_hide, 0);
    EXPECT_EQ(calls[2].prefer_hide, -1);
}

TEST(html_phantoms, margins_widen_the_container_and_move_the_document) {
    test_support::use_test_fonts();
    html_phantom phantom;
    phantom.html = "<p>note</p>";
    phantom.margin = {2, 3, 4, 5};
    SP<control> container = phantom.make_control();
    control* document = container->first_child();
    ASSERT_NE(document, nullptr);
    const vec2 inner = document->measure({200, 0}).preferred;
    const vec2 outer = container->measure({200, 0}).preferred;
    // The margins are left 2, top 3, right 4 and bottom 5, so the width grows by 2 + 4 and the
    // height by 3 + 5.
    EXPECT_EQ(outer.x, inner.x + 6);
    EXPECT_EQ(outer.y, inner.y + 8);
    container->set_bounds({0, 0, 100, 40});
    container->update_layout();
    // The left edge is the margin of 2 plus 1 more; the others are the margins alone: top 3, right
    // 100 - 4 = 96, bottom 40 - 5 = 35. The phantom's own measure adds that extra 1 to the width,
    // where the container's does not.
    EXPECT_EQ(document->bounds(), (rect{3, 3, 96, 35}));
    EXPECT_FALSE(static_cast<html_control*>(document)->document_is_own()) << "outside text by default";
    EXPECT_EQ(phantom.measure(200).width, outer.x + 1);
}

TEST(html_phantoms, a_changed_style_forgets_every_size) {
    test_support::use_test_fonts();
    html_phantom phantom;
    phantom.html = "<p>note</p>";
    html_control_style_info style;
    // Captures the local style by reference, so a later change to it is what the next refresh()
    // sees.
    phantom.style_function = [&] { return style; };
    EXPECT_FALSE(phantom.refresh()) << "the same style";
    const phantom_size plain = phantom.measure(300);
    style.css = "p { font-size: 40px }";
    // refresh() compares the function's style with the one it holds, stores a new one and reports
    // the change once; the call at the end finds them equal again.
    EXPECT_TRUE(phantom.refresh());
    EXPECT_EQ(phantom.style(), style);
    // The width is again 300, so a size left in the cache would have returned the old height.
    EXPECT_GT(phantom.measure(300).height, plain.height) << "measured anew";
    EXPECT_FALSE(phantom.refresh());
}

TEST(html_phantoms, css_names_the_bare_family_and_the_size) {
    view_fixture f(U"x");
    // The style word "Bold" is part of the setting but not of the family name, so it must not
    // reach the CSS.
    f.set("font_face", value("DejaVu Sans Mono Bold"));
    f.set("font_size", value(10.5));
    // The scheme's CSS is appended as it stands, so its leading space is what separates it from
    // the body rule. With it cleared, the result ends at the closing brace.
    f.view->settings_record.globals.phantom_css = " .note { color: red }";
    EXPECT_EQ(phantom_css(*f.view), "html { font-family: \"DejaVu Sans Mono\"; font-size: 10.5 } body { "
                                    "margin: 0 } .note { color: red }");
    // A whole size is written without a decimal part: 10, not 10.0.
    f.set("font_size", value(10));
    f.view->settings_record.globals.phantom_css.clear();
    EXPECT_EQ(phantom_css(*f.view),
              "html { font-family: \"DejaVu Sans Mono\"; font-size: 10 } body { margin: 0 }");
}

} // namespace
