// Line selection: the hunk and line captions, the menu renames, the selection shared by the two
// panes of a side-by-side hunk, and the handler that reports every selection change.
#include "core/memory/memory_arena.h"
#include "corvane/diff/file/file_diff_header.h"
#include "corvane/diff/hunk/hunk_container.h"
#include "corvane/diff/support/laid_out_text.h"
#include "corvane/diff/text/diff_text_panes.h"
#include "corvane/diff/text/line_selection.h"
#include "corvane/lexed/display/lexed_diff.h"
#include "platform/menu/menu_item.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/view/environment/standard_text_control_parts.h"
#include "ui/builders/menus/dropdown_button_control.h"
#include "ui/widgets/labels/label_control.h"
#include "ui/widgets/scroll/scroll_area_control.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Reads the caption from the button's first child. A button without a label there yields an empty
// string, so a comparison with a real caption fails instead of dereferencing null.
std::string caption_of(const SP<button_control>& button) {
    auto* label = dynamic_cast<label_control*>(button->first_child());
    return label ? label->text() : "";
}

// The staged flag changes only the primary caption; the secondary one says Discard in both states
// and follows the selection alone.
TEST(line_selection, captions_switch_between_hunk_and_lines) {
    const index_set none;
    const index_set some({{2, 4}});
    struct caption_case {
        bool is_staged;
        const index_set* selection;
        const char* primary;
        const char* secondary;
    };
    const caption_case cases[] = {
        {false, &none, "Stage Hunk", "Discard Hunk"},
        {false, &some, "Stage Lines", "Discard Lines"},
        {true, &none, "Unstage Hunk", "Discard Hunk"},
        {true, &some, "Unstage Lines", "Discard Lines"},
    };
    for (const caption_case& c : cases) {
        SP<button_control> primary = make_sp<button_control>();
        SP<button_control> secondary = make_sp<button_control>();
        apply_line_captions(primary.get(), secondary.get(), false, c.is_staged, *c.selection);
        EXPECT_EQ(caption_of(primary), c.primary);
        EXPECT_EQ(caption_of(secondary), c.secondary);
        // Either button may be null, since a caller may have just one of them; the other is still
        // captioned.
        apply_line_captions(nullptr, secondary.get(), false, c.is_staged, *c.selection);
        apply_line_captions(primary.get(), nullptr, false, c.is_staged, *c.selection);
    }

    // A commit's hunk: the history button's caption and the menu button's renames.
    SP<dropdown_button_control> menu = make_sp<dropdown_button_control>(nullptr, "Hunk.velvane-menu");
    SP<button_control> history = make_sp<button_control>();
    // The selected pass comes first on the same two buttons, so the second pass also proves that
    // the captions go back and that the menu's earlier renaming callback no longer takes effect.
    // The items are rebuilt with hunk captions each time, because the callback edits them in
    // place.
    for (const bool selected : {true, false}) {
        apply_line_captions(menu.get(), history.get(), true, false, selected ? some : none);
        EXPECT_EQ(caption_of(history), selected ? "Line History" : "Hunk History");
        EXPECT_FALSE(menu->has_label()) << "the menu button keeps its icon";
        ASSERT_TRUE(menu->add_menu_items);
        menu_item_t items;
        items.children = {{"Revert Hunk", "revert_diff_hunk"}, {"Cherry Pick Hunk", "cherrypick_hunk"}};
        // Captions are plain character pointers and a renamed one may point into the arena, so the
        // arena has to live until the comparisons below are done.
        memory_arena arena(1024, 4096);
        menu->add_menu_items(items, arena);
        EXPECT_STREQ(items.children[0].caption, selected ? "Revert Lines" : "Revert Hunk");
        EXPECT_STREQ(items.children[1].caption, selected ? "Cherry Pick Lines" : "Cherry Pick Hunk");
    }
}

// A caption must match as a whole: "Revert Hunk Now" merely begins with a known one and is left
// alone. "Hunk History" also stays, although the history button's own caption does change with the
// selection.
TEST(line_selection, the_menu_renames_only_exact_captions_at_any_depth) {
    menu_item_t items;
    menu_item_t nested{"More"};
    // The children are filled in before the item is listed below, because the list takes a copy of
    // it.
    nested.children = {{"Revert Hunk", "revert_diff_hunk"}, {"Revert Hunk Now", "x"}};
    items.children = {{"Cherry Pick Hunk", "cherrypick_hunk"}, nested, {"Hunk History", "hunk_history"}};
    memory_arena arena(1024, 4096);
    rename_hunk_menu_items(items, arena, index_set({{0, 1}}));
    EXPECT_STREQ(items.children[0].caption, "Cherry Pick Lines");
    EXPECT_STREQ(items.children[1].children[0].caption, "Revert Lines");
    EXPECT_STREQ(items.children[1].children[1].caption, "Revert Hunk Now");
    EXPECT_STREQ(items.children[2].caption, "Hunk History");
}

// Changes the selection as a command does: inside an edit group, which tells the listeners.
void select_regions(TextBufferView& view, std::vector<text_region> regions) {
    // Writing the regions directly does not go through the handler; closing the group with the
    // view does. Each call therefore counts as one selection change, however many regions it sets.
    view.buffer().begin_edit("select_lines");
    view.selection()->regions().regions = std::move(regions);
    view.buffer().end_edit(&view, false, false);
}

// Two panes of one side-by-side hunk sharing its actions.
struct two_panes {
    test_support::laid_out_text text;
    // Members are initialized in the order they are declared, and pane() reads both its view and
    // the shared actions. The views and actions must therefore stay above the two panes. The texts
    // differ in one letter only, so the same offsets fall on the same rows: 0, 2, 4 and 6.
    SP<TextBufferView> left_view = text.view_of("a\nb\nc\nd\n");
    SP<TextBufferView> right_view = text.view_of("a\nB\nc\nd\n");
    std::shared_ptr<hunk_actions_handler> actions = std::make_shared<hunk_actions_handler>();
    SP<side_by_side_diff_text_control> left = pane(left_view);
    SP<side_by_side_diff_text_control> right = pane(right_view);

    // Builds one pane over four rows with line numbers 0 to 3 and hands it the shared actions
    // object. That sharing is what lets a selection made in one pane be drawn by the other.
    SP<side_by_side_diff_text_control> pane(const SP<TextBufferView>& view) {
        SP<side_by_side_diff_text_control> p = make_sp<side_by_side_diff_text_control>(
            view.get(), text_control_init_data{.parts = &standard_text_control_parts()}, 3, false, false, "",
            "f", diff_line_number_function{}, std::vector<int32_t>{0, 1, 2, 3});
        p->set_bounds({0, 0, 200, 100});
        view->set_view_width(200);
        p->set_hunk_actions(actions);
        return p;
    }
    // Counts the selection boxes by drawing into a recording context. Adjacent selected rows share
    // one box, so the result is the number of separate runs, not of rows.
    static size_t boxes(diff_text_control& pane) {
        test_support::recording_render_context context;
        pane.draw(context, {0, 0, 200, 100});
        return context.calls_of("draw_rounded_rect").size();
    }
};

// Each handler passes its own pane as the source and the other as the partner. Offsets 2 to 5
// start in row 1 and end inside row 2, giving {1, 3} and a single box. The right pane's two
// regions lie in rows 0 and 3, so they give two runs and two boxes in the left pane as well.
TEST(line_selection, a_selection_in_one_pane_shows_in_both_and_the_next_replaces_it) {
    two_panes f;
    int left_changes = 0;
    f.left->assign_handler(new line_selection_handler([&] {
        ++left_changes;
        take_line_selection(*f.left, f.right.get());
    }));
    f.right->assign_handler(new line_selection_handler([&] { take_line_selection(*f.right, f.left.get()); }));

    select_regions(*f.left_view, {{2, 5}});
    EXPECT_EQ(left_changes, 1) << "the handler hears the change";
    EXPECT_EQ(f.actions->selected_lines.ranges(), (std::vector<index_set::range>{{1, 3}}));
    EXPECT_EQ(two_panes::boxes(*f.left), 1u);
    EXPECT_EQ(two_panes::boxes(*f.right), 1u) << "the other pane highlights the same lines";

    select_regions(*f.right_view, {{0, 1}, {6, 7}});
    EXPECT_EQ(f.actions->selected_lines.ranges(), (std::vector<index_set::range>{{0, 1}, {3, 4}}))
        << "a selection in the right pane replaces the left one's";
    EXPECT_EQ(two_panes::boxes(*f.left), 2u);

    // An empty result is stored too, so moving the caret clears the earlier lines and their boxes
    // in both panes.
    select_regions(*f.right_view, {{3, 3}});
    EXPECT_TRUE(f.actions->selected_lines.empty()) << "a bare caret selects nothing";
    EXPECT_EQ(two_panes::boxes(*f.left), 0u);
}

// A hunk box as the hunk views make it: a header row with the header(s), and the body.
struct hunk_box_fixture {
    // With two headers the first is a plain one for the left side and the buttons sit in the last.
    // The captions start out in their hunk form, so a test can tell an update from a caption
    // nobody touched.
    SP<control> row = make_sp<control>();
    SP<hunk_container> box;
    SP<file_diff_header_control> buttons_header = make_sp<file_diff_header_control>();
    SP<button_control> primary = make_sp<button_control>();
    SP<button_control> secondary = make_sp<button_control>();

    explicit hunk_box_fixture(bool side_by_side) {
        if (side_by_side)
            row->add_child(make_sp<file_diff_header_control>().get());
        row->add_child(buttons_header.get());
        buttons_header->set_right_action(primary.get());
        buttons_header->set_second_right_action(secondary.get());
        apply_line_captions(primary.get(), secondary.get(), false, false, index_set());
        box = make_sp<hunk_container>(row.get(), 0, nullptr);
    }
};

// The callbacks are generated from references to both panes yet may run after one is destroyed, so
// they have to notice that it is gone. Each of them updates the shared lines and then the captions
// of the one pair of buttons, whichever pane was used.
TEST(line_selection, side_by_side_callbacks_mirror_and_skip_a_destroyed_pane) {
    two_panes f;
    hunk_box_fixture hunk(true);
    EXPECT_EQ(hunk_button_header(*hunk.box, true), hunk.buttons_header.get()) << "the right header";
    auto [on_left, on_right] = generate_selection_callbacks(*f.left, *f.right, *hunk.box, false);
    f.left->assign_handler(new line_selection_handler(on_left));
    f.right->assign_handler(new line_selection_handler(on_right));

    select_regions(*f.right_view, {{2, 3}});
    EXPECT_EQ(caption_of(hunk.primary), "Stage Lines");
    EXPECT_EQ(caption_of(hunk.secondary), "Discard Lines");
    EXPECT_EQ(two_panes::boxes(*f.left), 1u);
    select_regions(*f.left_view, {{1, 1}});
    EXPECT_EQ(caption_of(hunk.primary), "Stage Hunk") << "a bare caret returns to the hunk captions";

    f.right = nullptr; // the other pane is gone
    // Offsets 0 to 5 would select rows 0 to 2 if the step ran. The shared lines stay as the bare
    // caret left them, empty, and the caption agrees with that.
    select_regions(*f.left_view, {{0, 5}});
    EXPECT_TRUE(f.actions->selected_lines.empty()) << "the selection step is skipped";
    EXPECT_EQ(caption_of(hunk.primary), "Stage Hunk");
}

// The selected lines are stored whether or not the pane has a parent; only the captions wait until
// it sits inside the hunk box.
TEST(line_selection, an_inline_hunk_sets_its_captions_only_inside_the_hunk_box) {
    test_support::laid_out_text text;
    SP<TextBufferView> view = text.view_of("x\ny\nz\n");
    auto diff = std::make_shared<lexed_diff>();
    SP<inline_diff_text_control> pane = make_sp<inline_diff_text_control>(
        view.get(), text_control_init_data{.parts = &standard_text_control_parts()}, 2, false, true, "", "f",
        diff_line_number_function{}, diff, 0);
    auto actions = std::make_shared<hunk_actions_handler>();
    pane->set_hunk_actions(actions);
    hunk_box_fixture hunk(false);
    pane->assign_handler(new line_selection_handler(inline_selection_callback(*pane, *hunk.box)));

    select_regions(*view, {{0, 3}});
    EXPECT_EQ(actions->selected_lines.ranges(), (std::vector<index_set::range>{{0, 2}}));
    EXPECT_EQ(caption_of(hunk.primary), "Stage Hunk") << "no parent yet: the captions stay";
    SP<scroll_area_control> body(new scroll_area_control(pane.get(), pane.get()));
    hunk.box->set_body(body.get());
    // Offset 4 is the start of row 2, so this covers rows 0 and 1 just as {0, 3} did. The row set
    // is unchanged, and the captions are still brought up to date by the new event. The fixture
    // wrote "Stage Hunk", so "Unstage" comes from the callback's pane and not from the old
    // caption.
    select_regions(*view, {{0, 4}});
    EXPECT_EQ(caption_of(hunk.primary), "Unstage Lines");
    EXPECT_EQ(caption_of(hunk.secondary), "Discard Lines");
}

} // namespace
