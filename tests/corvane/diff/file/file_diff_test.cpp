// The file diff: collapsing and its toggles, its queries and commands, the deferred body, the focus
// kept across a body replacement, its measure, and its header pinned while a scroll area scrolls.
#include "corvane/diff/file/file_diff_builder.h"
#include "corvane/diff/file/file_diff_header.h"

#include "corvane/diff/support/diff_test_controls.h"
#include "platform/window/key_binding.h"
#include "render/support/text_font_support.h"
#include "ui/controls/commands/bound_command.h"
#include "ui/controls/support/fake_window.h"
#include "ui/controls/theme/theme_attributes.h"
#include "ui/controls/tree/focus.h"
#include "ui/widgets/scroll/scroll_area_control.h"
#include "ui/widgets/support/fake_scroll_target.h"
#include "ui/window/support/window_test_support.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using diff_test::counting_file_diff;
using diff_test::plain_body_builder;
using diff_test::stack_control;

// The same toggle goes to the header's builder and to the file diff's own, so the button, the
// header press and the command all report to one function. A null toggle makes a file that cannot
// be collapsed. Without a body argument the caller may set deferred_body afterwards.
std::unique_ptr<file_diff_builder> make_builder(std::function<void(bool)> on_toggle, bool collapsed,
                                                std::unique_ptr<control_builder> body = nullptr) {
    return std::make_unique<file_diff_builder>(
        "src/a.txt", std::make_unique<file_diff_header_builder>("src/a.txt", on_toggle, "file_diff_header"),
        std::move(body), on_toggle, collapsed);
}

// The cast is unchecked: the control has to come from a file diff builder.
file_diff_control& as_diff(const SP<control>& c) {
    return static_cast<file_diff_control&>(*c);
}

class file_diff : public testing::Test {
protected:
    static void SetUpTestSuite() { test_support::use_test_fonts(); }
};

TEST_F(file_diff, the_command_expands_and_the_context_answers_for_the_file) {
    // Records the argument of each call, so a test can check both how often the toggle was asked
    // and with what value.
    std::vector<bool> asked;
    auto builder = make_builder([&](bool force) { asked.push_back(force); }, false);
    builder->is_staged = true;
    bool added = false;
    // The callback appends commands of the page's own, which find_command then finds beside
    // toggle_collapsed.
    builder->added_commands = [&](std::vector<std::unique_ptr<command>>& list) {
        list.push_back(std::make_unique<bound_command>("copy_path", [&] { added = true; }));
    };
    const SP<control> made = builder->create();
    command* toggle = made->find_command("toggle_collapsed");
    ASSERT_NE(toggle, nullptr);
    // The command passes true, whereas a press on the header or its button passes false.
    toggle->run(value());
    EXPECT_EQ(asked, std::vector<bool>{true}) << "the command forces the toggle";
    ASSERT_NE(made->find_command("copy_path"), nullptr);
    made->find_command("copy_path")->run(value());
    EXPECT_TRUE(added);

    context_variable_map variables;
    made->add_context_variables(variables, nullptr);
    EXPECT_EQ(variables["path"], "src/a.txt");

    // The second file has no toggle, is a submodule and is not staged, so most keys can be asked
    // with both outcomes.
    auto fixed_builder = make_builder(nullptr, false);
    fixed_builder->is_submodule = true;
    const SP<control> fixed = fixed_builder->create();
    struct query_case {
        control* c;
        const char* key;
        context_operator op;
        bool operand;
        bool want;
    };
    // A flag that is false satisfies both "equal false" and "not_equal true". The last two rows
    // must fail: regex_match does not apply to a flag even when the flag is true, and "control" is
    // a key that gets no positive answer here.
    const query_case cases[] = {
        {made.get(), "collapsible", context_operator::equal, true, true},
        {fixed.get(), "collapsible", context_operator::equal, true, false},
        {fixed.get(), "collapsible", context_operator::not_equal, true, true},
        {made.get(), "is_staged", context_operator::equal, true, true},
        {fixed.get(), "is_staged", context_operator::equal, false, true},
        {made.get(), "is_diff", context_operator::equal, true, true},
        {fixed.get(), "is_submodule", context_operator::equal, true, true},
        {made.get(), "is_submodule", context_operator::not_equal, true, true},
        {made.get(), "is_diff", context_operator::regex_match, true, false},
        {made.get(), "control", context_operator::equal, true, false},
    };
    for (const query_case& c : cases) {
        context_rule rule;
        rule.key = c.key;
        rule.op = c.op;
        rule.operand = value(c.operand);
        EXPECT_EQ(c.c->query_context(rule), c.want) << c.key << " " << int(c.op) << " " << c.operand;
    }
}

TEST_F(file_diff, a_collapsed_file_has_no_deferred_body_and_expanding_builds_it) {
    auto builder = make_builder([](bool) {}, true);
    // A deferred body is handed over as a builder and is created when the file is expanded, so a
    // collapsed file does not pay for it.
    builder->deferred_body = std::make_unique<plain_body_builder>("lazy", 2);
    const SP<control> made = builder->create();
    file_diff_control& diff = as_diff(made);
    EXPECT_EQ(diff.body(), nullptr);
    // With no body to hold it, the focus inside the file rests on the header.
    EXPECT_EQ(diff.focused_child(), diff.header());
    EXPECT_FALSE(diff.attributes() & expanded_attribute);
    EXPECT_TRUE(diff.is_focusable()) << "collapsed, the file is one focus stop";

    // The same control is updated by a builder that is no longer collapsed; this is how expanding
    // reaches it.
    auto expand = make_builder([](bool) {}, false);
    expand->deferred_body = std::make_unique<plain_body_builder>("lazy", 2);
    expand->update(diff);
    ASSERT_NE(diff.body(), nullptr);
    EXPECT_EQ(diff.focused_child(), diff.body());
    EXPECT_TRUE(diff.attributes() & expanded_attribute);
    auto* header = dynamic_cast<file_diff_header_control*>(diff.header());
    ASSERT_NE(header, nullptr);
    // The disclosure button carries the expanded state as well, and the update has to keep it in
    // step with the file's own.
    EXPECT_TRUE(header->disclosure_button()->attributes() & expanded_attribute);
    EXPECT_FALSE(diff.is_focusable());
    // The body was built with two children and each is a stop; an expanded file adds none for
    // itself.
    control_list stops;
    diff.collect_focusable(stops);
    EXPECT_EQ(stops.size(), 2u) << "the body's own stops, not the header";

    // The same deferred body again is updated in place.
    control* const body = diff.body();
    auto again = make_builder([](bool) {}, false);
    // The raw pointer is kept to read the update count later. The builder owns the object and
    // lives to the end of the test, so the pointer stays valid for that read.
    auto* lazy = new plain_body_builder("lazy", 2);
    again->deferred_body.reset(lazy);
    again->update(diff);
    EXPECT_EQ(diff.body(), body);
    EXPECT_EQ(lazy->updates, 1);

    // Collapsing drops it; a body that exists either way stays, hidden.
    auto collapse = make_builder([](bool) {}, true);
    collapse->deferred_body = std::make_unique<plain_body_builder>("lazy", 2);
    collapse->update(diff);
    EXPECT_EQ(diff.body(), nullptr);
    EXPECT_FALSE(header->disclosure_button()->attributes() & expanded_attribute);
    // This body is given as the ordinary one, not as the deferred one, so it is created even
    // though the file is collapsed.
    auto kept = make_builder([](bool) {}, true, std::make_unique<plain_body_builder>("kept", 1));
    kept->update(diff);
    ASSERT_NE(diff.body(), nullptr);
    // The visibility is read after a layout with real bounds.
    diff.set_bounds({0, 0, 200, 100});
    diff.on_layout();
    EXPECT_FALSE(diff.body()->visible());
}

TEST_F(file_diff, replacing_the_body_keeps_the_focus_at_the_same_positions) {
    struct focus_case {
        const char* name;
        int old_children;
        int focused;
        int new_children;
        int want;
    };
    // The focus is carried over by position: index 2 of three children has no counterpart among
    // two and becomes the last, index 1, while index 1 stays 1 when there are more children.
    const focus_case cases[] = {
        {"same shape", 3, 1, 3, 1},
        {"fewer children: the last", 3, 2, 2, 1},
        {"more children", 2, 1, 4, 1},
    };
    for (const focus_case& c : cases) {
        SCOPED_TRACE(c.name);
        SP<stack_control> list(new stack_control);
        auto first =
            make_builder([](bool) {}, false, std::make_unique<plain_body_builder>("old", c.old_children));
        const SP<control> made = first->create();
        list->add_child(made.get());
        file_diff_control& diff = as_diff(made);
        control* target = diff.body()->first_child();
        for (int i = 0; i < c.focused; ++i)
            target = target->next_sibling();
        // Sets the focus path from the list down to the child, so the file diff lies on the path
        // when its body is replaced.
        focus(*target, list.get());

        auto second =
            make_builder([](bool) {}, false, std::make_unique<plain_body_builder>("new", c.new_children));
        second->update(diff);
        // The path has to lead into the new body before the child it ends in can be checked.
        ASSERT_EQ(diff.focused_child(), diff.body());
        control* want = diff.body()->first_child();
        for (int i = 0; i < c.want; ++i)
            want = want->next_sibling();
        EXPECT_EQ(diff.body()->focused_child(), want);
    }

    // Off the focus path the new body gets no focused child of its own.
    SP<stack_control> list(new stack_control);
    // A sibling ahead of the file takes the list's focus, which leaves the file diff off the path
    // from the root.
    list->add_child(sized({0, 0}, {1, 1}).get());
    auto first = make_builder([](bool) {}, false, std::make_unique<plain_body_builder>("old", 2));
    const SP<control> made = first->create();
    list->add_child(made.get());
    focus(*list->first_child(), list.get());
    // Focus inside the file alone, with the file as the root: its old body has a focused child,
    // but the list still points at the sibling.
    focus(*as_diff(made).body()->first_child(), made.get());
    auto second = make_builder([](bool) {}, false, std::make_unique<plain_body_builder>("new", 2));
    second->update(*made);
    EXPECT_EQ(as_diff(made).body()->focused_child(), nullptr);
}

TEST_F(file_diff, the_measure_adds_the_body_only_while_expanded_and_reports_no_width) {
    // Three children of 10 each make a body 30 high.
    auto builder = make_builder([](bool) {}, false, std::make_unique<plain_body_builder>("b", 3, 10));
    const SP<control> made = builder->create();
    file_diff_control& diff = as_diff(made);
    diff.set_spacing(5);
    const double header = diff.header()->measure({300, 500}).preferred.y;
    EXPECT_GT(header, 0);
    const measure_result expanded = diff.measure({300, 500});
    EXPECT_EQ(expanded.preferred.x, 0) << "zero width by default";
    // Header, spacing and body add up while the file is expanded.
    EXPECT_EQ(expanded.preferred.y, header + 5 + 30);
    // With the flag off the measure reports a width, the one the header asks for.
    diff.zero_width_measure = false;
    diff.set_collapsed(true);
    // Collapsed, the spacing goes together with the body, leaving the header's height alone.
    EXPECT_EQ(diff.measure({300, 500}).preferred.y, header);
    EXPECT_EQ(diff.measure({300, 500}).preferred.x, 300) << "the header fills the offered width";
}

// The header of a file diff sits at the view's top while the rest of its file is shown, then
// leaves with the file's bottom edge.
class file_diff_pinning : public testing::Test {
protected:
    // Three files, each with a header of 20 over a body of 300, form a column of 960 with tops at
    // 0, 320 and 640. The view is 200 high, so it can scroll as far as 760.
    void SetUp() override {
        column = new stack_control;
        for (int i = 0; i < 3; ++i) {
            SP<counting_file_diff> diff(new counting_file_diff(
                "f" + std::to_string(i), [](bool) {}, false));
            diff->set_header(sized({0, 0}, {10, 20}).get());
            diff->set_body(sized({0, 0}, {10, 300}).get());
            column->add_child(diff.get());
            // Plain pointers for the tests to read; the column keeps the controls alive.
            diffs.push_back(diff.get());
        }
        // A content that keeps no anchor of its own: the offsets stay as the test sets them.
        container = new fake_scroll_target({100, 960});
        container->add_child(column.get());
        area = new scroll_area_control(container.get(), container.get());
        // Without the animation a scroll reaches its offset at once.
        area->smooth_scrolling = false;
        window.set_root_control(area.get());
        area->set_bounds({0, 0, 100, 200});
        area->update_layout();
        // The column is given its bounds by hand, at the full height of the three files.
        column->set_bounds({0, 0, 100, 960});
        column->update_layout();
    }
    // The window is declared first and so destroyed last, after the area's own pointer is gone;
    // the root is detached while both still exist.
    void TearDown() override { window.set_root_control(nullptr); }

    void scroll(double y) {
        area->scroll_to({0, y}, false, true);
        // The layout pass applies the new header positions before a test reads them.
        area->update_layout();
    }

    fake_window window;
    SP<stack_control> column;
    SP<fake_scroll_target> container;
    SP<scroll_area_control> area;
    std::vector<counting_file_diff*> diffs;
};

TEST_F(file_diff_pinning, each_header_stays_at_the_top_until_its_file_leaves) {
    // The wanted positions below rest on each file being 20 + 300 = 320 high.
    ASSERT_EQ(diffs[1]->bounds().y0, 320);
    struct step {
        double offset;
        double header_y[3];
    };
    // A header's y is counted from its own file's top: the offset minus that top, kept between 0
    // and 320 - 20 = 300. At 700 the second file gives 700 - 320 = 380, held at 300, and the third
    // 700 - 640 = 60. The last two steps go back up, so headers must also return.
    const step steps[] = {
        {0, {0, 0, 0}},      {100, {100, 0, 0}},    {280, {280, 0, 0}}, {310, {300, 0, 0}},
        {330, {300, 10, 0}}, {700, {300, 300, 60}}, {120, {120, 0, 0}}, {0, {0, 0, 0}},
    };
    for (const step& s : steps) {
        scroll(s.offset);
        // Makes sure the area did not limit the offset, which would turn the wanted positions into
        // nonsense.
        ASSERT_EQ(area->scroll_offset(true).y, s.offset);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(diffs[size_t(i)]->header()->bounds().y0, s.header_y[i])
                << "offset " << s.offset << " file " << i;
    }
}

TEST_F(file_diff_pinning, a_step_that_moves_no_header_lays_nothing_out) {
    // From 330 to 335 the first header stays at its limit of 300 and the second goes from 10 to
    // 15. The third file starts at 640, below the view's bottom at 535.
    scroll(330);
    const int before[3] = {diffs[0]->layouts, diffs[1]->layouts, diffs[2]->layouts};
    scroll(335);
    EXPECT_EQ(diffs[0]->layouts, before[0]) << "its header already rests at its bottom";
    EXPECT_EQ(diffs[1]->layouts, before[1] + 1) << "the pinned header follows";
    EXPECT_EQ(diffs[2]->layouts, before[2]) << "below the view";
    EXPECT_EQ(diffs[1]->header()->bounds().y0, 15);
}

// A press on the header collapses through the toggle; elsewhere, or without a toggle, presses are
// not the file diff's.
class file_diff_window : public window_test {};

TEST_F(file_diff_window, a_click_on_the_header_asks_to_collapse) {
    // The fonts are set here because this fixture derives from the window tests and has no suite
    // setup of its own.
    test_support::use_test_fonts();
    std::vector<bool> asked;
    auto builder = make_builder([&](bool force) { asked.push_back(force); }, false,
                                std::make_unique<plain_body_builder>("b", 2, 30));
    const SP<control> made = builder->create();
    window_impl* w = open(made.get(), 300, 200);
    ASSERT_NE(w, nullptr);
    // The window has to run a layout before the header's bounds mean anything.
    pump();
    const rect header = as_diff(made).header()->bounds();
    ASSERT_GT(header.y1, header.y0);
    // Far enough to the right to miss the disclosure button, so the press lands on the header
    // itself.
    const vec2 on_title{200, (header.y0 + header.y1) / 2};
    pointer_press(w->native_window(), on_title);
    pointer_release(w->native_window(), on_title);
    EXPECT_EQ(asked, std::vector<bool>{false});
    pointer_press(w->native_window(), {200, header.y1 + 20});
    pointer_release(w->native_window(), {200, header.y1 + 20});
    EXPECT_EQ(asked.size(), 1u) << "the body is not the header";

    // The event is handed to the control directly, because the return value shows whether it was
    // taken, which a press through the window does not tell.
    px_event_t press(px_event_mouse_button, nullptr);
    press.button.button = px_button_left;
    press.button.click_count = 1;
    press.button.position = on_title;
    EXPECT_TRUE(made->handle_event(press));
    press.button.button = 2;
    EXPECT_FALSE(made->handle_event(press)) << "other buttons reach the context menus";
    // The window is closed and pumped while the control it shows is still held by this test.
    w->close();
    pump();
}

} // namespace
