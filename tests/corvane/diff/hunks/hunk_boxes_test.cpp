// Hunk boxes: the buttons each set of callbacks gives, the panes' line counts against their line
// numbers, where each hunk starts in the entire file, the entire-file button and the edges that
// drag in more unchanged lines.
#include <gtest/gtest.h>

#include "corvane/diff/container/diff_container.h"
#include "corvane/diff/container/render_hunks.h"
#include "corvane/diff/file/file_diff_header.h"
#include "corvane/diff/hunk/hunk_container.h"
#include "corvane/diff/support/diff_samples.h"
#include "corvane/diff/support/diff_view_fixture.h"
#include "corvane/diff/text/diff_text_control.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/view/text_buffer_view.h"
#include "ui/builders/controls/hazard_button.h"
#include "ui/builders/controls/icon_builders.h"
#include "ui/builders/menus/dropdown_button_control.h"
#include "ui/controls/commands/command.h"
#include "ui/controls/theme/theme_attributes.h"
#include "ui/widgets/labels/label_control.h"

#include <string>
#include <vector>

namespace resources_test {
namespace {

using diff_test::id_of;
using diff_test::key_of;
using diff_test::numbered;
using bounds_list = std::vector<diff_line_bounds>;

std::string caption(control* button) {
    if (!button)
        return "<none>";
    auto* label = dynamic_cast<label_control*>(button->first_child());
    return label ? label->text() : "<no label>";
}

class hunk_boxes : public diff_view_fixture {
protected:
    // Environment and timers are passed as addresses of the fixture's own members, so a context is
    // for use inside the test body, while the fixture lives. The callbacks are taken by value and
    // moved in; left out, they are empty.
    hunk_context context_for(const file_diff_key& key, hunk_callbacks callbacks = {}) {
        hunk_context context;
        context.key = key;
        context.environment = &environment;
        context.timers = &timers.timers;
        context.callbacks = std::move(callbacks);
        return context;
    }

    // The header that carries the buttons: the only one inline, the right one side by side.
    static file_diff_header_control& button_header(hunk_container& box) {
        return static_cast<file_diff_header_control&>(*box.header()->last_child());
    }
};

// Renders the same one-hunk diff for each row in both layouts and compares the captions of the two
// buttons at the right, then clicks a stage button to see what reaches the callback.
TEST_F(hunk_boxes, each_set_of_callbacks_gives_its_buttons) {
    const auto diff = diff_test::lexed(numbered(10), numbered(10, {5}));
    std::vector<std::string> called;
    const diff_stage_callback stage = [&](const file_diff_key&, const bounds_list& b, resize_delay_action r) {
        called.push_back("stage " + std::to_string(b.size()) + " " + std::to_string(int(r)));
    };
    const diff_discard_callback discard = [&](const file_diff_key&, const bounds_list&, prompt_message_type) {
        called.push_back("discard");
    };
    const diff_cherry_pick_callback pick = [&](const file_diff_key&, const bounds_list&) {
        called.push_back("pick");
    };
    const diff_history_callback history = [&](const bounds_list&) { called.push_back("history"); };
    struct row {
        const char* name;
        file_diff_key key;
        hunk_callbacks callbacks;
        const char* primary;
        bool primary_shown;
        const char* secondary;
    } rows[] = {
        {"working directory",
         key_of(id_of(1), working_directory_id()),
         {.stage = stage, .discard = discard},
         "Stage Hunk",
         true,
         "Discard Hunk"},
        {"staged", key_of(id_of(1), id_of(2)), {.stage = stage}, "Unstage Hunk", true, "<none>"},
        {"commit",
         key_of(id_of(1), id_of(2)),
         {.cherry_pick = pick, .history = history},
         "<no label>",
         true,
         "Hunk History"},
        {"history only", key_of(id_of(1), id_of(2)), {.history = history}, "<none>", false, "Hunk History"},
        {"no callbacks", key_of(id_of(1), working_directory_id()), {}, "Stage Hunk", false, "<none>"},
    };
    for (const row& r : rows) {
        for (const bool side_by_side : {false, true}) {
            const hunk_context context = context_for(r.key, r.callbacks);
            const SP<hunk_container> box = side_by_side ? render_side_by_side_hunk(diff, 0, context)
                                                        : render_inline_hunk(diff, 0, context);
            file_diff_header_control& header = button_header(*box);
            const std::string name = std::string(r.name) + (side_by_side ? " side by side" : " inline");
            EXPECT_EQ(caption(header.right_action()), r.primary) << name;
            // caption() copes with a null button, the calls below do not, and the "history only"
            // row has none.
            if (header.right_action()) {
                EXPECT_EQ(header.right_action()->visible(), r.primary_shown) << name;
                EXPECT_STREQ(header.right_action()->class_text(), "button_control hunk_button") << name;
            }
            EXPECT_EQ(caption(header.second_right_action()), r.secondary) << name;
            if (r.callbacks.discard)
                EXPECT_TRUE(dynamic_cast<hazard_button_control*>(header.second_right_action())) << name;
            if (r.callbacks.cherry_pick) {
                auto* menu = dynamic_cast<dropdown_button_control*>(header.right_action());
                ASSERT_TRUE(menu) << name;
                EXPECT_EQ(menu->tool_tip, "More Hunk Commands...");
                EXPECT_STREQ(menu->menu_name, "Hunk.velvane-menu");
            }
        }
    }

    // The stage button passes the whole hunk, and 1 as its delay for a click that is not the mouse's.
    const SP<hunk_container> box =
        render_inline_hunk(diff, 0, context_for(key_of(id_of(1), working_directory_id()), {.stage = stage}));
    auto* button = dynamic_cast<button_control*>(button_header(*box).right_action());
    ASSERT_TRUE(button);
    called.clear();
    button->on_click()(0, click_source::mouse);
    button->on_click()(0, click_source::touch);
    EXPECT_EQ(called, (std::vector<std::string>{"stage 1 0", "stage 1 1"}));
}

// The box must keep the line ranges by itself: the diff's blocks are emptied after rendering, and
// the command still has to stage the hunk as it was drawn.
TEST_F(hunk_boxes, actions_keep_their_lines_when_the_diff_is_rebuilt_in_place) {
    const auto diff = diff_test::lexed(numbered(10), numbered(10, {5}));
    std::vector<bounds_list> staged;
    const diff_stage_callback stage = [&](const file_diff_key&, const bounds_list& b, resize_delay_action) {
        staged.push_back(b);
    };
    const SP<hunk_container> box =
        render_inline_hunk(diff, 0, context_for(key_of(id_of(1), working_directory_id()), {.stage = stage}));
    // The page rebuilds a loaded diff's display lines in place when it changes how they show.
    diff->inline_blocks.clear();
    // clear() alone leaves the vector's storage allocated; asking for it back makes a pointer kept
    // into the old blocks more likely to fail here than to go on working by luck.
    diff->inline_blocks.shrink_to_fit();
    command* whole_hunk = box->find_command("stage_hunk");
    ASSERT_TRUE(whole_hunk);
    whole_hunk->run(value());
    EXPECT_EQ(staged, (std::vector<bounds_list>{{{1, 8, 1, 8}}}));
}

// The count of lines in the text buffer has to equal the count of line numbers, or text and
// numbers would run out of step at the hunk's end.
TEST_F(hunk_boxes, a_pane_has_a_line_for_each_line_number_and_no_more) {
    struct row {
        const char* name;
        std::string old_text, new_text;
        // Whether the inline text must end in a line feed. It does where the hunk reaches the end
        // of a file that ends in one; inside the file the text stops before the feed of its last
        // line, since a final feed would add an empty line with no number.
        bool closing_line;
    } rows[] = {
        {"inside the file", numbered(30), numbered(30, {10}), false},
        {"at the end of a file ending in a line feed", numbered(5), numbered(5, {5}), true},
        {"at the end of a file without a final line feed", "a\nb\nc", "a\nb\nd", false},
    };
    for (const row& r : rows) {
        const auto diff = diff_test::lexed(r.old_text, r.new_text);
        const hunk_context context = context_for(key_of(id_of(1), id_of(2)));
        const SP<hunk_container> inline_box = render_inline_hunk(diff, 0, context);
        diff_text_control* text = first_diff_text_control(*inline_box->body());
        ASSERT_TRUE(text) << r.name;
        const std::string shown = text->view().buffer().text();
        EXPECT_EQ(int64_t(text->view().buffer().storage().line_count()),
                  int64_t(diff->inline_blocks[0].new_line_numbers.size()))
            << r.name << ": " << shown;
        EXPECT_EQ(!shown.empty() && shown.back() == '\n', r.closing_line) << r.name << ": " << shown;

        const SP<hunk_container> pair = render_side_by_side_hunk(diff, 0, context);
        // Walks the panes as siblings from the first on; the cast yields null at the end or at a
        // sibling that is not a text pane. Each pane is held to the size of new_line_numbers, the
        // old side too, so the two sides keep the same number of rows.
        for (diff_text_control* pane = first_diff_text_control(*pair->body()); pane;
             pane = dynamic_cast<diff_text_control*>(pane->next_sibling()))
            EXPECT_EQ(int64_t(pane->view().buffer().storage().line_count()),
                      int64_t(diff->side_by_side_blocks[0].new_line_numbers.size()))
                << r.name;
    }
}

TEST_F(hunk_boxes, a_hunk_starts_in_the_entire_file_after_the_removed_lines_of_the_hunks_before_it) {
    // Lines 3 and 4 removed, line 30 changed: in the entire file the second hunk starts two rows
    // further down than its first new line, below the first hunk's two removed rows.
    std::string old_text = numbered(40);
    std::string new_text = numbered(40, {30});
    new_text.erase(new_text.find("line 3\n"), std::string("line 3\nline 4\n").size());
    const auto diff = diff_test::lexed(old_text, new_text);
    ASSERT_EQ(diff->inline_blocks.size(), 2u);
    // Index 27 less three lines of context gives 24, so the second hunk is expected at row 26.
    const int32_t first_new = diff->inline_blocks[1].new_line_numbers[0];
    EXPECT_EQ(inline_line_offset(*diff, 0), 0);
    EXPECT_EQ(inline_line_offset(*diff, 1), first_new + 2);
    // Side by side a removed line takes up a row as well, with no new line opposite, so the offset
    // is the same.
    EXPECT_EQ(side_by_side_line_offset(*diff, 1), first_new + 2);
    const SP<hunk_container> box = render_inline_hunk(diff, 1, context_for(key_of(id_of(1), id_of(2))));
    EXPECT_EQ(box->line_offset(), first_new + 2);
    // The old side's last line shown: line 30 (index 29) and three lines of context.
    EXPECT_EQ(largest_line_number(*diff), 32);
}

TEST_F(hunk_boxes, the_entire_file_button_anchors_its_hunk_and_asks_for_the_switch) {
    std::vector<ostrel::object_id> asked;
    const file_diff_key key = key_of(id_of(1), working_directory_id());
    const diff_entire_file_callback entire = [&](const ostrel::object_id& a, const ostrel::object_id& b) {
        asked.push_back(a);
        asked.push_back(b);
    };
    for (const bool shown_entire : {false, true}) {
        SP<diff_container_control> container(new diff_container_control);
        SP<control> button = create_full_context_button(entire, key, 3, shown_entire);
        // The button has to sit in a diff_container_control before the click, as the click leaves
        // the hunk's index, 3 here, in the anchor_hunk of that container.
        container->add_child(button.get());
        auto* icon = dynamic_cast<icon_control*>(button->first_child());
        ASSERT_TRUE(icon);
        EXPECT_EQ(icon->tool_tip, shown_entire ? "Show only modified hunks" : "Show entire file");
        EXPECT_EQ((icon->attributes() & theme_attribute::selected) != 0, shown_entire);
        asked.clear();
        static_cast<button_control&>(*button).on_click()(0, click_source::mouse);
        EXPECT_EQ(container->anchor_hunk, 3);
        EXPECT_EQ(asked, (std::vector<ostrel::object_id>{key.old_id, key.new_id}));
    }
}

TEST_F(hunk_boxes, edges_drag_in_context_unless_the_diff_is_a_line_range_or_too_short) {
    std::vector<std::string> asked;
    const diff_expand_context_callback expand = [&](const file_diff_key&, uint64_t change, int32_t n,
                                                    bool above) {
        asked.push_back(std::to_string(change) + (above ? " above " : " below ") + std::to_string(n));
    };
    // Static, so the syntax handed to build_file_diff lives on past the diff, whatever the diff
    // holds on to.
    static lexed_test::plain_environment plain;
    auto range_restricted = std::make_shared<lexed_diff>();
    build_file_diff(*range_restricted, numbered(30), encoding_utf8, numbered(30, {10}), encoding_utf8,
                    plain.syntax, ostrel::newline_normalisation::none, false, 5, 15, false, diff_limit_none);
    // Three of the rows each fail one condition for dragging: a diff of a line range, texts of two
    // lines, no callback.
    struct row {
        const char* name;
        std::shared_ptr<lexed_diff> diff;
        diff_expand_context_callback callback;
        bool draggable;
    } rows[] = {
        {"whole file", diff_test::lexed(numbered(30), numbered(30, {10, 12})), expand, true},
        {"line range", range_restricted, expand, false},
        {"two lines", diff_test::lexed("a\nb\n", "a\nc\n"), expand, false},
        {"no callback", diff_test::lexed(numbered(30), numbered(30, {10})), nullptr, false},
    };
    for (const row& r : rows) {
        ASSERT_FALSE(r.diff->inline_blocks.empty()) << r.name;
        const SP<hunk_container> box = render_inline_hunk(
            r.diff, 0, context_for(key_of(id_of(1), id_of(2)), {.expand_context = r.callback}));
        EXPECT_EQ(bool(box->expand_above), r.draggable) << r.name;
        EXPECT_EQ(bool(box->expand_below), r.draggable) << r.name;
        if (!r.draggable)
            continue;
        EXPECT_EQ(box->context_above, 3) << r.name;
        EXPECT_EQ(box->context_below, 3) << r.name;
        EXPECT_GT(box->line_height(), 0) << r.name;
        asked.clear();
        // The counts go through unchanged, a negative one too: 2 at the top edge arrives as 2, -1
        // at the bottom as -1.
        box->expand_above(2);
        box->expand_below(-1);
        // The box holds two changes: the top edge belongs to the first, the bottom to the last.
        EXPECT_EQ(asked, (std::vector<std::string>{"0 above 2", "1 below -1"})) << r.name;
    }
}

} // namespace
} // namespace resources_test
