// The repository command set: the 131 names in creation order, the classes behind a few of them,
// which names exist and which do not, and the map's rule that the later name wins.
#include "corvane/commands/create/create_commands.h"
#include "corvane/commands/gitflow/gitflow_commands.h"

#include "../support/command_fixture.h"
#include "core/text/inline_buffer.h"
#include "corvane/commands/view/navigate_commands.h"
#include "corvane/commands/view/view_commands.h"
#include "ui/controls/commands/input_command.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using commands_test::command_fixture;
using commands_test::json;

// clang-format off
const std::vector<std::string> expected_names = {
    "toggle_ignore_diff_whitespace", "set_preference", "toggle_preference", "set_word_wrap", "fetch", "pull",
    "push", "add_remote", "delete_remote", "rename_remote", "toggle_side_bar", "toggle_console", "commit",
    "edit_commit", "save_commit_message", "cancel_edit_commit_message", "revert_commit", "squash_commit",
    "show_command_palette", "show_git_command_history", "hide_overlay", "hide_command_status",
    "toggle_diverged_banner", "show_commit_message_history", "checkout_branch", "checkout_local_branch",
    "create_branch", "create_branch_from_remote_branch", "delete_branch", "rename_branch", "merge_branch",
    "rebase_branch", "create_tag", "delete_tag", "delete_tag_on_remote", "push_tag", "git_undo", "git_redo",
    "reset", "stash", "pop_stash", "apply_stash", "drop_stash", "clear_stashes", "search", "git_config",
    "toggle_search", "toggle_ref_filter", "toggle_files_filter", "blame", "exit_blame", "view_tree",
    "exit_tree_mode", "file_history", "navigate_forward", "navigate_back", "navigate_to_commit_dialog",
    "navigate_to_commit_message", "navigate_to_head", "navigate_to_parent", "navigate_to_child",
    "navigate_to_commit", "navigate_to_branch", "navigate_to_tag", "navigate_to_stash", "collapse_merge",
    "expand_merge", "cherry_pick", "edit_git_user", "init_gitflow", "edit_gitflow_config",
    "gitflow_start_feature", "gitflow_start_bugfix", "gitflow_start_release", "gitflow_start_hotfix",
    "gitflow_start_support", "gitflow_finish_feature", "gitflow_finish_bugfix", "gitflow_finish_release",
    "gitflow_finish_hotfix", "gitflow_publish_feature", "gitflow_publish_bugfix", "gitflow_publish_release",
    "gitflow_publish_hotfix", "gitflow_rebase_feature", "gitflow_rebase_bugfix", "gitflow_rebase_release",
    "gitflow_rebase_hotfix", "gitflow_rebase_support", "create_patch", "apply_patch", "stage_file",
    "unstage_file", "discard_file", "delete_file", "cherry_pick_file", "revert_file", "stage_all_modified",
    "discard_all_modified", "stage_all_untracked", "clean_working_dir", "stage_all_unmerged",
    "resolve_merge_conflict", "stage_all", "unstage_all", "refresh", "add_submodule", "open_submodule",
    "update_submodule", "sync_submodule", "move_commit", "drop_commits", "squash_commits", "fixup_commits",
    "edit_commit_contents", "git", "hide_ref", "show_ref", "hide_all_commit_refs", "hide_all_refs_except",
    "hide_all_refs_except_refs_at_commit", "toggle_focus_ref", "show_all_refs", "set_upstream",
    "unset_upstream", "next_file_tab", "prev_file_tab", "select_sidebar_tab", "exit_file_view",
    "update_remote_url", "toggle_image_diff_style",
};
// clang-format on

TEST(command_set, creates_the_131_commands_in_order) {
    command_fixture f;
    // The creating function is called directly with a list of its own. A lookup by name would hide
    // the order and any name made twice.
    std::vector<std::unique_ptr<command>> list;
    list.push_back(nullptr); // what the vector held stays
    create_repository_commands(f.page, f.tab->post, f.tab.get(), list, nullptr);
    // Asserted before the loop, which indexes up to list[131] and would run past the end of a
    // shorter list.
    ASSERT_EQ(list.size(), 1 + expected_names.size());
    EXPECT_EQ(list.front(), nullptr);
    // Pins the table itself. The check above compares two sizes, so a name dropped from both the
    // table and the commands would pass without this number.
    ASSERT_EQ(expected_names.size(), 131u);
    // The null entry put in first shifts everything by one: expected_names[0],
    // toggle_ignore_diff_whitespace, is list[1].
    for (size_t i = 0; i < expected_names.size(); ++i)
        EXPECT_EQ(list[i + 1]->name(), expected_names[i]) << "at " << i + 1;
}

// The search, view and navigation commands are their own classes, and the ones that can ask for
// what they lack answer the palette.
TEST(command_set, view_and_navigation_commands_are_their_classes) {
    // The casts test two things at once, since dynamic_cast gives null both for a name that is not
    // found and for a command of another class.
    command_fixture f;
    EXPECT_NE(dynamic_cast<search_command*>(f.find("search")), nullptr);
    EXPECT_NE(dynamic_cast<toggle_refs_filter_command*>(f.find("toggle_ref_filter")), nullptr);
    EXPECT_NE(dynamic_cast<toggle_files_filter_command*>(f.find("toggle_files_filter")), nullptr);
    EXPECT_NE(dynamic_cast<view_tree_command*>(f.find("view_tree")), nullptr);
    // Here asks means that as_input_command yields an object, which is how a command is recognised
    // as able to ask for a missing argument. search and view_tree have classes of their own too
    // but are not of that kind.
    const struct {
        const char* name;
        bool asks;
    } classes[] = {
        {"blame", true},
        {"file_history", true},
        {"navigate_to_commit", true},
        {"navigate_to_branch", true},
        {"navigate_to_tag", true},
        {"navigate_to_stash", true},
        {"search", false},
        {"view_tree", false},
    };
    for (const auto& c : classes)
        EXPECT_EQ(as_input_command(f.find(c.name)) != nullptr, c.asks) << c.name;
}

// Looks up names that must exist beside close variants that must not, so that renaming a command
// after its class, or filling a gap in the Git Flow table, is noticed.
TEST(command_set, names_are_the_commands_not_their_classes) {
    command_fixture f;
    struct lookup {
        const char* name;
        bool found;
    };
    // The Git Flow rows cover four actions times eight branch kinds, 32 in all. Start and rebase
    // exist for five kinds, finish and publish for four: 5 + 4 + 4 + 5 = 18 found, which leaves 14
    // absent.
    const lookup lookups[] = {
        // 18 Git Flow commands exist ...
        {"gitflow_start_feature", true},
        {"gitflow_start_bugfix", true},
        {"gitflow_start_release", true},
        {"gitflow_start_hotfix", true},
        {"gitflow_start_support", true},
        {"gitflow_finish_feature", true},
        {"gitflow_finish_bugfix", true},
        {"gitflow_finish_release", true},
        {"gitflow_finish_hotfix", true},
        {"gitflow_publish_feature", true},
        {"gitflow_publish_bugfix", true},
        {"gitflow_publish_release", true},
        {"gitflow_publish_hotfix", true},
        {"gitflow_rebase_feature", true},
        {"gitflow_rebase_bugfix", true},
        {"gitflow_rebase_release", true},
        {"gitflow_rebase_hotfix", true},
        {"gitflow_rebase_support", true},
        // ... and 14 do not: none for master, develop or other, no finish or publish for support.
        {"gitflow_start_master", false},
        {"gitflow_start_develop", false},
        {"gitflow_start_other", false},
        {"gitflow_finish_master", false},
        {"gitflow_finish_develop", false},
        {"gitflow_finish_support", false},
        {"gitflow_finish_other", false},
        {"gitflow_publish_master", false},
        {"gitflow_publish_develop", false},
        {"gitflow_publish_support", false},
        {"gitflow_publish_other", false},
        {"gitflow_rebase_master", false},
        {"gitflow_rebase_develop", false},
        {"gitflow_rebase_other", false},
        // Names that differ from their classes.
        {"toggle_ref_filter", true},
        {"toggle_refs_filter", false},
        {"git", true},
        {"adhoc", false},
        {"checkout_branch", true},
        {"checkout", false},
        {"prev_file_tab", true},
        {"previous_file_tab", false},
        {"select_sidebar_tab", true},
        {"select_tab", false},
        {"clean_working_dir", true},
        {"clean", false},
        {"cherry_pick_file", true},
        {"cherrypick_file", false},
    };
    for (const lookup& l : lookups)
        EXPECT_EQ(f.find(l.name) != nullptr, l.found) << l.name;
    EXPECT_NE(dynamic_cast<toggle_refs_filter_command*>(f.find("toggle_ref_filter")), nullptr);
    // Action 3 is rebase, the last of the four. The two calls below go beyond the table, one with
    // action 4 and one with a kind numbered 8, and must give null instead of a name.
    EXPECT_STREQ(gitflow_command_name(3, gitflow_branch_kind::support), "gitflow_rebase_support");
    EXPECT_EQ(gitflow_command_name(4, gitflow_branch_kind::master), nullptr);
    EXPECT_EQ(gitflow_command_name(0, static_cast<gitflow_branch_kind>(8)), nullptr);
    // stage_all and the three stage_all_* commands are four distinct commands.
    const std::set<command*> stages = {f.find("stage_all"), f.find("stage_all_modified"),
                                       f.find("stage_all_untracked"), f.find("stage_all_unmerged")};
    // A set keeps equal pointers once, so two names that led to the same command object would
    // bring the size below four.
    EXPECT_EQ(stages.size(), 4u);
    // Dozens of lookups came before this, many of them for names that do not exist. A miss must
    // not cause the set to be made again: that would replace the command objects whose pointers
    // callers such as this test hold.
    EXPECT_EQ(f.tab->creations, 1) << "the set is made at the first lookup only";
}

// Adds a second command called refresh behind the normal set and looks the name up, which tells
// whether the map keeps the first or the last entry.
TEST(command_set, a_later_command_of_the_same_name_replaces_the_earlier) {
    command_fixture f;
    // Differs from the built-in refresh by its type alone, and that type is what the cast at the
    // end looks for.
    struct late_refresh : command {
        const char* name() const override { return "refresh"; }
    };
    class extended : public commands_test::tab_container {
    public:
        // The base call has to come first. The order in the list decides which command wins, so
        // with the two statements swapped the built-in refresh would be the later one and the test
        // would fail.
        void create_commands(std::vector<std::unique_ptr<command>>& list) override {
            tab_container::create_commands(list);
            list.push_back(std::make_unique<late_refresh>());
        }
    };
    SP<extended> tab(new extended);
    // The page and the post function are set before the first lookup, because that lookup is what
    // makes the commands.
    tab->page = &f.page;
    tab->post = f.tab->post;
    EXPECT_NE(dynamic_cast<late_refresh*>(tab->find_command("refresh")), nullptr);
    // The replacement touches one name; the rest of the base set must still be reachable.
    EXPECT_NE(tab->find_command("stage_all"), nullptr);
}

// Checks what simple commands share: the caption is derived from the name, with underscores turned
// into spaces and each word capitalised, and a platform argument can hide the command.
TEST(command_set, bound_commands_show_title_case_captions_and_hide_for_another_platform) {
    command_fixture f;
    command* c = f.find("navigate_to_commit_dialog");
    ASSERT_NE(c, nullptr);
    // The returned caption may point into this buffer, so the buffer has to outlive the
    // comparison.
    inline_buffer buffer;
    EXPECT_STREQ(c->caption_in_context(value::make_object(), {}, &buffer), "Navigate To Commit Dialog");
    for (const char* name : {"navigate_to_commit_dialog", "collapse_merge", "refresh", "stage_all"}) {
        command* found = f.find(name);
        // A command without a platform argument is not limited to a platform. The two lines after
        // it expect Linux to be the running one, so they hold for a Linux build.
        EXPECT_TRUE(found->is_visible_in_context(json("{}"), {})) << name;
        EXPECT_TRUE(found->is_visible_in_context(json(R"({"platform": "Linux"})"), {})) << name;
        EXPECT_FALSE(found->is_visible_in_context(json(R"({"platform": "Windows"})"), {})) << name;
        // The page is as the fixture made it, with no history or selection added by this test, so
        // being enabled here does not depend on either.
        EXPECT_TRUE(found->is_enabled_in_context(json("{}"), {})) << name;
    }
}

} // namespace
