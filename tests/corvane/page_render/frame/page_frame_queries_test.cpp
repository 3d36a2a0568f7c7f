// What the page's root container answers for the page: the key-binding context flags, the
// arguments commands receive, and the messages its callbacks post.
#include "../support/frame_fixture.h"
#include "corvane/page_render/frame/page_frame_queries.h"
#include "platform/px_event.h"
#include "platform/window/key_binding.h"
#include "ui/builders/containers/overlay_container_control.h"
#include "ui/window/support/test_control.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using browse_test::changed_file;
using browse_test::working_file;
using page_test::frame_fixture;

// Checks the page's answers at two levels: through the rendered root container, and by calling
// answer_page_context() and fill_command_arguments() on the page itself. The flag and argument
// tests put state into a fixture's page, render it and query the result. An answer may be true,
// false or absent, and an absent one passes to the container's base answers. The callback tests
// drive the rendered controls instead and read what they post from the fixture's list, in order.
// Page changes must come before the render whose root is queried.
context_rule rule(std::string key, context_operator op = context_operator::equal,
                  value operand = value(true)) {
    context_rule made;
    made.key = std::move(key);
    made.op = op;
    made.operand = std::move(operand);
    return made;
}

TEST(page_frame_flags, each_key_holds_when_the_page_says_so) {
    struct flag_case {
        const char* key;
        std::function<void(frame_fixture&)> make_true; // starting from a clean page in history mode
    };
    // Each entry makes the smallest change that should turn its key on. The entries run after a
    // history of two rows has been made, so they may select row 0 or ask for its id.
    const std::vector<flag_case> cases = {
        {"search_mode", [](frame_fixture& f) { f.page.mode = ui_mode::search; }},
        {"blame_mode", [](frame_fixture& f) { f.page.mode = ui_mode::blame; }},
        {"merge_mode", [](frame_fixture& f) { f.page.mode = ui_mode::merge; }},
        {"tree_mode",
         [](frame_fixture& f) {
             // This flag is set up from three pieces together: a selected commit, the table of
             // contents tab, and the details showing the commit's tree.
             f.select_rows(0, 1);
             f.page.side_bar_tab = side_bar_tab_kind::table_of_contents;
             f.page.details_view = {section_commit_tree, 0};
         }},
        {"console_visible", [](frame_fixture& f) { f.page.console_visible = true; }},
        {"viewing_file",
         [](frame_fixture& f) {
             f.page.details_view = {section_modified, 0};
         }},
        {"can_commit", [](frame_fixture& f) { f.page.staged_files.push_back(changed_file("a")); }},
        {"is_editing_commit",
         [](frame_fixture& f) {
             f.select_rows(0, 1);
             // The edited text is stored under the commit's id, not its row number, so the id is
             // looked up from the selected row.
             f.page.edited_commit_messages[f.row_id(0)] = "new text";
         }},
        {"has_modified", [](frame_fixture& f) { f.page.snapshot_change_bits = 4; }},
        {"has_untracked",
         [](frame_fixture& f) { f.page.untracked_files.push_back(working_file("n", false)); }},
        {"has_staged", [](frame_fixture& f) { f.page.snapshot_change_bits = 2; }},
        {"command_status_visible", [](frame_fixture& f) { f.page.command_status_visible = true; }},
        {"command_palette_visible", [](frame_fixture& f) { f.page.overlay = page_overlay::command_palette; }},
        {"is_staged",
         [](frame_fixture& f) {
             // Nothing is selected here, so the commit dialog is showing, and index 0 of the
             // staged section points at the file just added.
             f.page.staged_files.push_back(changed_file("a"));
             f.page.details_view = {section_staged, 0};
         }},
    };
    for (const flag_case& c : cases) {
        SCOPED_TRACE(c.key);
        // Two separate fixtures get the same set-up, so the only difference between their pages is
        // what make_true does.
        frame_fixture clean;
        clean.make_history(2);
        clean.page.locations_as_column = true;
        main_container_control& clean_root = clean.render();
        frame_fixture f;
        f.make_history(2);
        f.page.locations_as_column = true;
        // Runs after the history exists and before the render, so that the root is built from the
        // changed page.
        c.make_true(f);
        main_container_control& root = f.render();
        // The four queries pin down the operators for a flag that holds: equal to true passes, not
        // equal to true fails, equal to false fails, and a regex match fails because a flag does
        // not support it.
        EXPECT_TRUE(root.query_context(rule(c.key)));
        EXPECT_FALSE(root.query_context(rule(c.key, context_operator::not_equal)));
        EXPECT_TRUE(root.query_context(rule(c.key, context_operator::equal, value(false))) == false);
        EXPECT_FALSE(root.query_context(rule(c.key, context_operator::regex_match)));
        // The same key on the clean page: false, except where the clean page leaves it unanswered.
        const std::optional<bool> clean_answer = answer_page_context(clean.page, rule(c.key));
        // Absent and false are different results: outside the staged section the page gives no
        // answer at all for this key, while every other key in the table answers a definite false.
        if (std::string(c.key) == "is_staged")
            EXPECT_FALSE(clean_answer.has_value());
        else
            EXPECT_EQ(clean_answer, std::optional<bool>(false));
        // A clean page must satisfy "not true" for each key it answers. The unanswered key is let
        // off, since its result then comes from the base answers.
        EXPECT_TRUE(clean_root.query_context(rule(c.key, context_operator::not_equal)) ||
                    !clean_answer.has_value());
    }
}

TEST(page_frame_flags, unanswered_keys_fall_back_and_overlay_is_the_containers_own) {
    frame_fixture f;
    f.page.overlay = page_overlay::command_history;
    main_container_control& root = f.render();
    // Any overlay makes this key true, but command_palette_visible needs the palette itself, so
    // the command history gives true here and false on the next line.
    EXPECT_TRUE(root.query_context(rule("overlay_visible")));
    EXPECT_FALSE(root.query_context(rule("command_palette_visible")));
    EXPECT_FALSE(root.query_context(rule("no_such_key")));
    // An unknown key reaches the base answer, which knows the control's class.
    EXPECT_TRUE(
        root.query_context(rule("control", context_operator::equal, value("main_container_control"))));
    // "is_staged" outside the commit dialog is left to the base answers.
    f.page.details_view = {section_staged, 0};
    f.make_history(2);
    // Selecting a commit closes off the commit dialog, so the key goes unanswered even though the
    // details still point at the staged section.
    f.select_rows(0, 1);
    EXPECT_FALSE(answer_page_context(f.page, rule("is_staged")).has_value());
    f.page.mode = ui_mode::merge;
    f.page.overlay = page_overlay::none;
    // The mode and overlay were changed after the first render, so the page is rendered again and
    // the root is fetched afresh before it is asked.
    f.rerender();
    EXPECT_FALSE(f.root().query_context(rule("overlay_visible")));
    EXPECT_TRUE(f.root().query_context(rule("merge_mode")));
}

TEST(page_frame_arguments, commit_message_and_selected_path) {
    frame_fixture f;
    f.make_history(2);
    // The line starting with # is dropped and the blank line after it stays, so the cleaned
    // message still has its subject, gap and body.
    f.page.commit_message = "Fix the parser\n# a comment line\n\nBody text\n";
    // The folder is entry 0 and the file entry 1. The second and third values bound the last part
    // of the path: 0 to 3 is "src", and 4 to 7 is "a.c".
    file_tree_entry folder{"src", 0, 3, -1, 1, -1};
    file_tree_entry file{"src/a.c", 4, 7, 0, 0, 0};
    f.page.table_of_contents.modified_entries = {folder, file};
    f.page.modified_files.push_back(working_file("src/a.c", true));

    // The commit dialog: the typed message cleaned up, and the selected file's path.
    f.page.details_view = {section_modified, 1};
    context_variable_map arguments;
    // This call goes through the root container, as a command would; the later ones call
    // fill_command_arguments() directly, so both routes are covered.
    f.render().add_context_variables(arguments, nullptr);
    EXPECT_EQ(arguments.at("commit_message"), "Fix the parser\n\nBody text\n");
    EXPECT_EQ(arguments.at("path"), "src/a.c");

    // A folder of the tree gives no path; neither does an index past the entries.
    for (int32_t index : {0, 2}) {
        f.page.details_view = {section_modified, index};
        // The map has to be emptied first, or the path left by the previous call would still be
        // found.
        arguments.clear();
        fill_command_arguments(f.page, arguments);
        EXPECT_FALSE(arguments.contains("path")) << index;
    }

    // A selected commit: its own message without surrounding blanks, whatever the dialog holds.
    f.page.details_view = {section_modified, 1};
    // The row is selected but its commit is not loaded yet, so there is no message to give, and
    // the typed dialog message must not be used in its place.
    f.select_rows(0, 1);
    arguments.clear();
    fill_command_arguments(f.page, arguments);
    EXPECT_FALSE(arguments.contains("commit_message"));
    EXPECT_FALSE(arguments.contains("path"));
    // Loading supplies the message. The blanks at both ends go, while the empty line between
    // subject and body stays.
    f.load_commit(0, "\n \tSubject line\n\nbody \t\n\n");
    fill_command_arguments(f.page, arguments);
    EXPECT_EQ(arguments.at("commit_message"), "Subject line\n\nbody");
}

TEST(page_frame_callbacks, root_and_side_bar_post_their_messages) {
    frame_fixture f;
    f.page.overlay = page_overlay::merge_helper;
    main_container_control& root = f.render();

    // A release outside the overlay's content dismisses it.
    auto* overlay = dynamic_cast<overlay_container_control*>(root.overlay()->parent());
    ASSERT_NE(overlay, nullptr);
    px_event_t release(px_event_mouse_button, nullptr);
    release.button.position = {5000, 5000};
    // A click count of 0 marks the button event as a release rather than a press.
    release.button.click_count = 0;
    EXPECT_TRUE(overlay->handle_event(release));

    root.on_focus_lost();

    auto* sidebar = page_test::find_control<sidebar_container_control>(root);
    ASSERT_NE(sidebar, nullptr);
    sidebar->save_widths();

    // Three actions give exactly three messages, so rendering posts nothing of its own and no
    // action posts twice. The assertion also guards the indexed reads below.
    ASSERT_EQ(f.posted.size(), 3u);
    EXPECT_TRUE(std::holds_alternative<browse_messages::hide_overlay>(f.posted[0].payload));
    EXPECT_TRUE(std::holds_alternative<browse_messages::hide_command_status>(f.posted[1].payload));
    EXPECT_TRUE(std::holds_alternative<browse_messages::set_side_bar_state>(f.posted[2].payload));

    // The page's commands come first into the root's command map.
    EXPECT_NE(root.find_command("select_sidebar_tab"), nullptr);
}

TEST(page_frame_callbacks, tab_moves_the_focus_and_posts_the_highlight_but_not_in_merge_mode) {
    for (ui_mode mode : {ui_mode::history, ui_mode::merge}) {
        frame_fixture f;
        f.page.mode = mode;
        main_container_control& root = f.render();
        // The frame's own sections take no focus yet: two controls that do.
        for (int i = 0; i < 2; ++i) {
            SP<test_control> focusable(new test_control("focusable"));
            focusable->focusable = true;
            root.add_child(focusable.get());
        }
        px_event_t tab(px_event_key, nullptr);
        // Only the key going down is sent, straight to the root's preview step, which sees the
        // event before the focused control would.
        tab.key.down = true;
        tab.key.key_code = px_key_tab;
        root.preview_event(tab);
        // The emptiness check has to come first, as back() on an empty vector is undefined. Only
        // the last message is examined, so earlier ones do not matter.
        const bool posted = !f.posted.empty() &&
                            std::holds_alternative<browse_messages::focus_highlight>(f.posted.back().payload);
        EXPECT_EQ(posted, mode == ui_mode::history) << int(mode);
    }
}

} // namespace
