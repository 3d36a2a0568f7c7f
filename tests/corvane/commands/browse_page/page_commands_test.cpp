// The page commands, commit, revert, squash, console and palette commands: what each posts, the
// merge tool's guard, and captions, visibility and enabled tests that follow the page.
#include "corvane/commands/browse_page/page_commands.h"

#include "../support/command_fixture.h"
#include "core/text/inline_buffer.h"
#include "corvane/commands/browse_page/page_queries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using commands_test::command_fixture;
using commands_test::id_of;
using commands_test::json;

using commands_test::caption;

// Pairs a command name with the message kind it must post. The size_t is a kind index, made by
// browse_page_kind and compared with what kinds() returns; it is not a number of messages.
struct posted_case {
    const char* name;
    size_t posted;
};

// Every row gets a fresh fixture, so kinds() holds just what that command posted. Some names
// differ from their message: refresh posts rescan, squash_commit posts squash_with_parent,
// stage_all arrives as run_git_command, and navigate_to_commit_message shares the kind of
// navigate_to_commit_dialog.
TEST(page_commands, each_posts_its_one_message) {
    const posted_case cases[] = {
        {"toggle_side_bar", browse_page_kind<browse_messages::toggle_side_bar>},
        {"edit_commit", browse_page_kind<browse_messages::edit_commit_message>},
        {"save_commit_message", browse_page_kind<browse_messages::save_commit_message>},
        {"cancel_edit_commit_message", browse_page_kind<browse_messages::cancel_edit_commit_message>},
        {"show_git_command_history", browse_page_kind<browse_messages::show_git_command_history>},
        {"hide_overlay", browse_page_kind<browse_messages::hide_overlay>},
        {"hide_command_status", browse_page_kind<browse_messages::hide_command_status>},
        {"toggle_diverged_banner", browse_page_kind<browse_messages::toggle_diverged_banner>},
        {"show_commit_message_history", browse_page_kind<browse_messages::show_commit_message_history>},
        {"toggle_search", browse_page_kind<browse_messages::toggle_search>},
        {"exit_blame", browse_page_kind<browse_messages::exit_blame>},
        {"exit_tree_mode", browse_page_kind<browse_messages::exit_tree_mode>},
        {"navigate_forward", browse_page_kind<browse_messages::navigate_forward>},
        {"navigate_back", browse_page_kind<browse_messages::navigate_back>},
        {"navigate_to_commit_dialog", browse_page_kind<browse_messages::navigate_to_commit_dialog>},
        {"navigate_to_commit_message", browse_page_kind<browse_messages::navigate_to_commit_dialog>},
        {"navigate_to_head", browse_page_kind<browse_messages::navigate_to_head>},
        {"navigate_to_parent", browse_page_kind<browse_messages::navigate_to_parent>},
        {"navigate_to_child", browse_page_kind<browse_messages::navigate_to_child>},
        {"collapse_merge", browse_page_kind<browse_messages::collapse_merge>},
        {"expand_merge", browse_page_kind<browse_messages::expand_merge>},
        {"edit_git_user", browse_page_kind<browse_messages::edit_git_user>},
        {"stage_all", browse_page_kind<browse_messages::run_git_command>},
        {"refresh", browse_page_kind<browse_messages::rescan>},
        {"toggle_image_diff_style", browse_page_kind<browse_messages::toggle_image_diff_style>},
        {"toggle_console", browse_page_kind<browse_messages::toggle_console>},
        {"squash_commit", browse_page_kind<browse_messages::squash_with_parent>},
    };
    for (const posted_case& c : cases) {
        command_fixture f;
        commands_test::make_history(f.page, 3);
        // Ranges are half open, so {1, 2} is row 1 alone. squash_commit needs exactly one selected
        // row; without this line its case would post nothing.
        f.page.history_selection = index_set({{1, 2}});
        // Arguments are never read: any object, even one naming a command, changes nothing.
        EXPECT_TRUE(f.run(c.name, json(R"({"commit": "x", "path": "a"})"))) << c.name;
        // Comparing with a one-element vector checks the kind and the count together: a second
        // message fails the case just as a wrong one does.
        EXPECT_EQ(f.kinds(), std::vector<size_t>{c.posted}) << c.name;
    }
}

// Messages pile up in f.posted through this test, and the number given to payload or command_of is
// the position of the run. Adding or removing a run shifts the numbers after it.
TEST(page_commands, payloads_read_the_selected_commit) {
    command_fixture f;
    commands_test::make_history(f.page, 3);
    f.run("edit_commit");
    EXPECT_EQ(f.payload<browse_messages::edit_commit_message>(0).commit, ostrel::object_id{})
        << "nothing selected: the zero id";
    EXPECT_EQ(f.payload<browse_messages::edit_commit_message>(0).text, "");
    // Two rows are selected, 1 and 2. make_history gives row n the id 0x10 + n, so the expected
    // 0x11 shows that the payload takes the first selected row.
    f.page.history_selection = index_set({{1, 3}});
    f.run("edit_commit");
    f.run("save_commit_message");
    f.run("cancel_edit_commit_message");
    EXPECT_EQ(f.payload<browse_messages::edit_commit_message>(1).commit, id_of(0x11));
    EXPECT_EQ(f.payload<browse_messages::save_commit_message>(2).commit, id_of(0x11));
    EXPECT_EQ(f.payload<browse_messages::cancel_edit_commit_message>(3).commit, id_of(0x11));
    f.run("edit_git_user");
    EXPECT_FALSE(f.payload<browse_messages::edit_git_user>(4).before_commit);
    f.run("stage_all");
    // Position 5 is the sixth run: two edit_commit, one save, one cancel, one edit_git_user, then
    // stage_all.
    EXPECT_EQ(f.command_of(5), git_command(stage_all_payload{false}));
}

// In merge mode a navigation command posts a confirm dialog in place of its own message and hands
// that message over to the dialog's callback. The four names stand for the different kinds of
// leaving: search, history steps, head and child.
TEST(page_commands, leaving_the_merge_tool_asks_first_and_cancel_posts_nothing) {
    for (const char* name : {"toggle_search", "navigate_back", "navigate_to_head", "navigate_to_child"}) {
        command_fixture f;
        f.page.mode = ui_mode::merge;
        f.run(name);
        ASSERT_EQ(f.kinds(), std::vector<size_t>{browse_page_kind<browse_messages::show_dialog>}) << name;
        const dialog_effect& dialog = f.payload<browse_messages::show_dialog>().dialog;
        ASSERT_EQ(dialog.kind(), dialog_effect_kind::confirm);
        // Held as a copy, not a reference: on_confirm adds to f.posted, and growing that list may
        // move the message that holds the dialog while its callback is still running.
        const auto confirm = std::get<dialog_confirm>(dialog.payload);
        EXPECT_EQ(confirm.title, "Abandon changes?");
        EXPECT_EQ(confirm.message,
                  "Warning: navigating away from the merge tool will abandon all unsaved changes");
        EXPECT_EQ(confirm.button_caption, "Abandon changes and continue");
        // Cancel calls nothing: nothing more is posted. The button posts the message, even after
        // the command set is gone.
        f.tab->discard_commands();
        confirm.on_confirm();
        ASSERT_EQ(f.posted.size(), 2u) << name;
        // The page is still in merge mode when the button is pressed, so this also shows that the
        // confirmed message goes out directly instead of asking a second time.
        EXPECT_NE(f.posted[1].kind(), browse_page_kind<browse_messages::show_dialog>) << name;
    }
    // The counterpart: blame is a special mode too, yet the command posts at once, so the question
    // belongs to the merge mode and not to modes in general.
    command_fixture outside;
    outside.page.mode = ui_mode::blame;
    outside.run("toggle_search");
    EXPECT_EQ(outside.kinds(), std::vector<size_t>{browse_page_kind<browse_messages::toggle_search>});
}

TEST(commit_command, posts_the_mode_and_hook_choice_or_nothing_for_an_unknown_mode) {
    struct commit_case {
        const char* args;
        bool posts;
        // The numeric value of the posted mode, 0 for "commit" and 1 for "commit --amend". In a
        // row where posts is false neither this nor no_verify is looked at.
        int32_t mode;
        bool no_verify;
    };
    // The mode text must match in full: "amend" alone is unknown and posts nothing. In the
    // options, just "--no-verify" sets the flag here; the number 1 and "--signoff" are passed over
    // without stopping the commit.
    const commit_case cases[] = {
        {R"({"mode": "commit"})", true, 0, false},
        {R"({"mode": "commit --amend", "options": ["--no-verify"]})", true, 1, true},
        {R"({"mode": "commit", "options": [1, "--signoff"]})", true, 0, false},
        {R"({"mode": "amend"})", false, 0, false},
    };
    for (const commit_case& c : cases) {
        command_fixture f;
        f.run("commit", json(c.args));
        // An assertion, because the payload reads below need a message at position 0.
        ASSERT_EQ(f.posted.size(), c.posts ? 1u : 0u) << c.args;
        if (!c.posts)
            continue;
        EXPECT_EQ(static_cast<int32_t>(f.payload<browse_messages::commit>().mode), c.mode) << c.args;
        EXPECT_EQ(f.payload<browse_messages::commit>().no_verify, c.no_verify) << c.args;
    }
    command_fixture f;
    // The caption is the mode text itself, which leaves it empty when no mode is given.
    EXPECT_EQ(caption(f.find("commit"), json(R"({"mode": "commit --amend"})")), "commit --amend");
    EXPECT_EQ(caption(f.find("commit")), "");
}

// The steps share one page and build on each other, so their order matters: each changes one
// condition and asks again through the lambda, which reads the page anew at every call.
TEST(commit_command, is_shown_only_while_the_page_can_commit) {
    command_fixture f;
    command* commit = f.find("commit");
    const auto visible = [&] { return commit->is_visible_in_context(value::make_object(), {}); };
    EXPECT_FALSE(visible()) << "nothing staged";
    f.page.staged_files.push_back({});
    EXPECT_TRUE(visible());
    // Row -1 is the working-directory row, and {-1, 0} selects it alone. Below, {-1, 1} adds row
    // 0, a commit, which is why a history is made first.
    f.page.history_selection = index_set({{-1, 0}});
    EXPECT_TRUE(visible()) << "the working-directory row";
    commands_test::make_history(f.page, 2);
    f.page.history_selection = index_set({{-1, 1}});
    EXPECT_FALSE(visible()) << "a commit row too";
    // Clearing the selection makes the unmerged file the one reason left for hiding the command,
    // since a staged file is still there.
    f.page.history_selection = index_set();
    f.page.unmerged_files.push_back({});
    EXPECT_FALSE(visible()) << "unmerged files";
    f.page.unmerged_files.clear();
    // With the staged files gone as well, the merge head alone has to make the command visible.
    f.page.staged_files.clear();
    f.page.merge_heads.push_back(id_of(3));
    EXPECT_TRUE(visible()) << "a merge under way";
}

TEST(revert_commit, captions_and_mainline_follow_the_argument_or_the_selection) {
    command_fixture f;
    // Row 2, id 0x12, becomes the merge commit. The selections below take it once among others and
    // once alone, as the mainline parent depends on that.
    commands_test::make_history(f.page, 5, /*merge_row=*/2);
    command* revert = f.find("revert_commit");
    EXPECT_EQ(caption(revert), "Revert 00000000") << "nothing selected";

    // Rows 0 to 2 include the merge commit, yet the expected parent is 0: a mainline is given when
    // the merge commit is the single one to revert, as with {2, 3} further down, where it is 1.
    f.page.history_selection = index_set({{0, 3}});
    EXPECT_EQ(caption(revert), "Revert Selected Commits");
    f.run("revert_commit");
    EXPECT_EQ(f.command_of(0),
              git_command(revert_commit_payload{{id_of(0x10), id_of(0x11), id_of(0x12)}, 0}));

    f.page.history_selection = index_set({{2, 3}});
    EXPECT_EQ(caption(revert), "Revert 12121212");
    f.run("revert_commit");
    EXPECT_EQ(f.command_of(1).get<revert_commit_payload>().parent, 1) << "one merge commit";

    // The commit argument goes through the context, so $sha becomes forty a's. It wins over row 2,
    // which is still selected, and the caption shows the first eight digits.
    const value named = json(R"({"commit": "$sha"})");
    const std::string hex(40, 'a');
    const context_variable_map context = {{"sha", hex}};
    EXPECT_EQ(caption(revert, named, context), "Revert aaaaaaaa");
    f.run("revert_commit", named, context);
    EXPECT_EQ(f.command_of(2).get<revert_commit_payload>().commits,
              std::vector<ostrel::object_id>{ostrel::object_id_from_hex(hex.data(), hex.data() + 40)});
    EXPECT_EQ(f.command_of(2).get<revert_commit_payload>().parent, 0) << "not in the graph";

    // With the selection empty, neither the rows nor the unreadable argument gives an id. The
    // count stays at the three messages posted above.
    f.page.history_selection = index_set();
    f.run("revert_commit", json(R"({"commit": "not hex"})"));
    EXPECT_EQ(f.posted.size(), 3u) << "no ids: nothing posted";
}

TEST(squash_and_console, follow_the_selection_and_the_console_flag) {
    command_fixture f;
    commands_test::make_history(f.page, 3);
    command* squash = f.find("squash_commit");
    const auto enabled = [&] { return squash->is_enabled_in_context(value::make_object(), {}); };
    EXPECT_FALSE(enabled()) << "no row";
    f.page.history_selection = index_set({{1, 2}});
    EXPECT_TRUE(enabled());
    f.page.history_selection = index_set({{0, 2}});
    EXPECT_FALSE(enabled()) << "two rows";
    // run reports false for a disabled command, here because rows 0 and 1 are both selected.
    EXPECT_FALSE(f.run("squash_commit"));

    command* console = f.find("toggle_console");
    EXPECT_EQ(caption(console), "Show Console");
    // The same command object is asked again after the flag changes, so the caption has to be
    // worked out from the page at each call and not stored at creation.
    f.page.console_visible = true;
    EXPECT_EQ(caption(console), "Hide Console");
}

TEST(show_command_palette, opens_on_the_named_command_and_borrows_its_caption_and_visibility) {
    command_fixture f;
    command* palette = f.find("show_command_palette");
    // The inner args belong to the command named, not to the palette command. They decide the
    // borrowed caption, and they are what the message carries as its arguments.
    const value on_commit = json(R"({"command": "commit", "args": {"mode": "commit --amend"}})");
    EXPECT_EQ(caption(palette, on_commit), "commit --amend");
    EXPECT_FALSE(palette->is_visible_in_context(on_commit, {})) << "commit is hidden: nothing staged";
    f.page.staged_files.push_back({});
    EXPECT_TRUE(palette->is_visible_in_context(on_commit, {}));

    // An unknown name has nothing to borrow from, so the palette command falls back to its own
    // caption and stays visible.
    const value unknown = json(R"({"command": "no_such_command"})");
    EXPECT_EQ(caption(palette, unknown), "Show Command Palette");
    EXPECT_TRUE(palette->is_visible_in_context(unknown, {}));
    // A description comes before the named command's caption and has its variables filled in: "Go
    // $where" with where set to "on" gives "Go on".
    EXPECT_EQ(
        caption(palette, json(R"({"description": "Go $where", "command": "commit"})"), {{"where", "on"}}),
        "Go on");

    // Naming itself does not make it ask itself again and again.
    const value itself =
        json(R"({"command": "show_command_palette", "args": {"command": "show_command_palette"}})");
    EXPECT_EQ(caption(palette, itself), "Show Command Palette");
    EXPECT_TRUE(palette->is_visible_in_context(itself, {}));

    f.run("show_command_palette", on_commit, {{"path", "a"}});
    const auto& shown = f.payload<browse_messages::show_command_palette>();
    EXPECT_EQ(shown.command, "commit");
    EXPECT_TRUE(shown.arguments.equals(json(R"({"mode": "commit --amend"})")));
    EXPECT_EQ(shown.context, (context_variable_map{{"path", "a"}}));
    // Without arguments the message holds an empty name and an empty object, so the receiver still
    // gets an object to read members from.
    f.run("show_command_palette", json("{}"));
    EXPECT_EQ(f.payload<browse_messages::show_command_palette>(1).command, "");
    EXPECT_TRUE(f.payload<browse_messages::show_command_palette>(1).arguments.equals(value::make_object()));
}

} // namespace
