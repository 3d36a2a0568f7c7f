// Every command kind as git's arguments and added environment, with the options moved ahead of
// user text, the refused names, and the variables every command gets.
#include "corvane/operations/commands/git_command.h"

#include "corvane/operations/commands/command_environment.h"
#include "corvane/operations/commands/gitflow.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

namespace {

using k = git_command_kind;
using strings = std::vector<std::string>;

const std::string id_a(40, 'a');
const std::string id_b = "0123456789abcdef0123456789abcdef01234567";

ostrel::object_id id(const std::string& hex) {
    return ostrel::object_id_from_hex(hex.data(), hex.data() + hex.size());
}

struct golden_case {
    git_command command;
    bool complete;
    strings arguments;   // after "git"
    strings environment; // NAME=value
};

golden_case make(k kind, git_command_payload payload, bool complete, strings arguments,
                 strings environment = {}) {
    return {git_command{kind, std::move(payload)}, complete, std::move(arguments), std::move(environment)};
}

std::string joined(const strings& texts) {
    std::ostringstream out;
    for (const std::string& text : texts)
        out << '[' << text << ']';
    return out.str();
}

std::vector<golden_case> golden_table() {
    const std::string gc_c = "-c", gc = "gc.auto=0";
    const strings prompt = {"GIT_TERMINAL_PROMPT=0"};
    const strings literal = {"GIT_LITERAL_PATHSPECS=1"};
    return {
        // clang-format off
        make(k::stage_files, path_list_payload{{"a", ":b", "c:d", "*.c"}}, true, {"add", "--", "a", ":b", "c:d", "*.c"}, literal),
        make(k::stage_all, stage_all_payload{true}, true, {"add", "-u"}),
        make(k::stage_all, stage_all_payload{false}, true, {"add", "-A"}),
        make(k::checkout_conflict_side, conflict_side_payload{"-x", 0}, true, {"checkout", "--ours", "--", "-x"}, literal),
        make(k::checkout_conflict_side, conflict_side_payload{":f", 1}, true, {"checkout", "--theirs", "--", ":f"}, literal),
        make(k::checkout_conflict_side, conflict_side_payload{"f", 7}, true, {"checkout", "--", "f"}, literal),
        make(k::unstage_files, path_list_payload{{":a"}}, true, {"reset", "-q", "--", ":a"}, literal),
        make(k::unstage_all, std::monostate{}, false, {}, literal),
        make(k::discard_files, path_list_payload{{"x", ":y"}}, true, {"checkout", "--", "x", ":y"}, literal),
        make(k::discard_all, discard_all_payload{true}, true, {"checkout", "--force", "--", "."}),
        make(k::discard_all, discard_all_payload{false}, true, {"checkout", "--", "."}),
        make(k::commit, commit_payload{0, "-m2", false}, true, {gc_c, gc, "commit", "-q", "-m", "-m2"}),
        make(k::commit, commit_payload{1, "", true}, true, {gc_c, gc, "commit", "-q", "--no-verify", "--amend", "--no-edit"}),
        make(k::commit, commit_payload{1, "msg", false}, true, {gc_c, gc, "commit", "-q", "--amend", "-m", "msg"}),
        make(k::commit, commit_payload{2, "", false}, true, {gc_c, gc, "commit", "-q", "--allow-empty", "-m", ""}),
        make(k::commit, commit_payload{3, "msg", true}, true, {gc_c, gc, "commit", "-q", "--no-verify"}),
        make(k::create_patch, create_patch_payload{}, false, {}),
        make(k::apply_patch, apply_patch_payload{"/tmp/-p.patch"}, true, {"apply", "--", "/tmp/-p.patch"}),
        make(k::edit_commit, edit_commit_payload{}, false, {}),
        make(k::revert_commit, revert_commit_payload{{id(id_a), id(id_b)}, 2}, true, {"revert", "--no-commit", "-m", "2", id_a, id_b}),
        make(k::revert_commit, revert_commit_payload{{id(id_a)}, 0}, true, {"revert", "--no-commit", id_a}),
        make(k::revert_abort, std::monostate{}, true, {"revert", "--abort"}),
        make(k::checkout, ref_payload{"main"}, true, {"checkout", "main", "--"}),
        make(k::create_branch, create_branch_payload{"topic", ""}, true, {"checkout", "-b", "topic"}),
        make(k::create_branch, create_branch_payload{"topic", "origin/main"}, true, {"checkout", "-b", "topic", "origin/main"}),
        make(k::delete_branch, delete_branch_payload{"refs/heads/-x", 1}, true, {"branch", "-D", "--", "-x"}),
        make(k::delete_branch, delete_branch_payload{"refs/remotes/origin/t", 0}, true, {"branch", "-r", "-d", "--", "origin/t"}),
        make(k::delete_branch, delete_branch_payload{"refs/heads/t", 5}, true, {"branch", "--", "t"}),
        make(k::delete_remote_branch, remote_branch_payload{"origin", "t"}, true, {"push", "--delete", "--", "origin", "t"}, prompt),
        make(k::rename_branch, rename_payload{"-a", "-b"}, true, {"branch", "-m", "--", "-a", "-b"}),
        make(k::merge_branch, merge_payload{"-x", true, true, true, true}, true, {gc_c, gc, "merge", "--no-commit", "--no-ff", "--squash", "--allow-unrelated-histories", "--end-of-options", "-x"}),
        make(k::merge_branch, merge_payload{"main"}, true, {gc_c, gc, "merge", "--end-of-options", "main"}),
        make(k::merge_abort, std::monostate{}, true, {gc_c, gc, "merge", "--abort"}),
        make(k::rebase_branch, rebase_payload{"main", true}, true, {gc_c, gc, "rebase", "--autostash", "--end-of-options", "main"}),
        make(k::rebase_branch, rebase_payload{"main", false}, true, {gc_c, gc, "rebase", "--end-of-options", "main"}),
        make(k::rebase_abort, std::monostate{}, true, {gc_c, gc, "rebase", "--abort"}),
        make(k::rebase_continue, std::monostate{}, true, {gc_c, gc, "rebase", "--continue"}),
        make(k::rebase_skip, std::monostate{}, true, {gc_c, gc, "rebase", "--skip"}),
        make(k::fetch_or_pull, fetch_or_pull_payload{0, ""}, true, {gc_c, gc, "fetch", "--progress"}, prompt),
        make(k::fetch_or_pull, fetch_or_pull_payload{0, "o"}, true, {gc_c, gc, "fetch", "--progress", "--end-of-options", "o"}, prompt),
        make(k::fetch_or_pull, fetch_or_pull_payload{1, "o"}, true, {gc_c, gc, "fetch", "--tags", "--progress", "--end-of-options", "o"}, prompt),
        make(k::fetch_or_pull, fetch_or_pull_payload{2, "o"}, true, {gc_c, gc, "fetch", "--prune", "--progress", "--end-of-options", "o"}, prompt),
        make(k::fetch_or_pull, fetch_or_pull_payload{3, "o"}, true, {gc_c, gc, "fetch", "--all", "--progress"}, prompt),
        make(k::fetch_or_pull, fetch_or_pull_payload{4, "o"}, true, {gc_c, gc, "fetch", "--all", "--tags", "--progress"}, prompt),
        make(k::fetch_or_pull, fetch_or_pull_payload{5, "o"}, true, {gc_c, gc, "fetch", "--all", "--prune", "--progress"}, prompt),
        make(k::fetch_or_pull, fetch_or_pull_payload{6, "o"}, true, {gc_c, gc, "pull", "--progress", "--end-of-options", "o"}, prompt),
        make(k::fetch_or_pull, fetch_or_pull_payload{7, "o"}, true, {gc_c, gc, "pull", "--ff-only", "--progress", "--end-of-options", "o"}, prompt),
        make(k::fetch_or_pull, fetch_or_pull_payload{8, "o"}, true, {gc_c, gc, "pull", "--rebase", "--progress", "--end-of-options", "o"}, prompt),
        make(k::fetch_or_pull, fetch_or_pull_payload{9, "o"}, true, {gc_c, gc, "pull", "--rebase", "--autostash", "--progress", "--end-of-options", "o"}, prompt),
        make(k::fetch_or_pull, fetch_or_pull_payload{10, "o"}, true, {gc_c, gc, "--progress"}, prompt),
        make(k::push, push_payload{0, "o", "main", true}, true, {"push", "--progress", "--set-upstream", "--end-of-options", "o", "main"}, prompt),
        make(k::push, push_payload{1, "o", "main", false}, true, {"push", "--force", "--progress", "--end-of-options", "o", "main"}, prompt),
        make(k::push, push_payload{2, "o", "", true}, true, {"push", "--force-with-lease", "--progress"}, prompt),
        make(k::push, push_payload{3, "", "main", false}, true, {"push", "--no-verify", "--progress"}, prompt),
        make(k::add_remote, add_remote_payload{"o", "/srv/r.git"}, true, {"remote", "add", "--", "o", "/srv/r.git"}),
        make(k::delete_remote, remote_name_payload{"o"}, true, {"remote", "remove", "--", "o"}),
        make(k::rename_remote, rename_payload{"o", "p"}, true, {"remote", "rename", "--", "o", "p"}),
        make(k::reset, reset_payload{id(id_a), 0}, true, {"reset", "--soft", id_a}),
        make(k::reset, reset_payload{id(id_a), 2}, true, {"reset", "--hard", id_a}),
        make(k::reset, reset_payload{id(id_a), 3}, true, {"reset", id_a}),
        make(k::reset_to_reflog, reset_to_reflog_payload{"undo", 3, 1, {}, ""}, true, {"reset", "--mixed", "HEAD@{3}"}, {"GIT_REFLOG_ACTION=undo"}),
        make(k::reset_to_reflog, reset_to_reflog_payload{"", 0, 2, {}, ""}, true, {"reset", "--hard", "HEAD@{0}"}),
        make(k::reset_to_reflog, reset_to_reflog_payload{"redo", 3, 1, id(id_a), ""}, true, {"reset", "--mixed", id_a}, {"GIT_REFLOG_ACTION=redo"}),
        make(k::reset_to_reflog, reset_to_reflog_payload{"undo", 3, 1, id(id_a), "main"}, true, {"checkout", "main", "--"}, {"GIT_REFLOG_ACTION=undo"}),
        make(k::stage_hunk, hunk_selection_payload{}, false, {}),
        make(k::discard_hunk, hunk_selection_payload{}, false, {}),
        make(k::cherry_pick_file, file_pick_payload{}, false, {}),
        make(k::cherry_pick_hunk, hunk_selection_payload{}, false, {}),
        make(k::revert_file, file_pick_payload{}, false, {}),
        make(k::revert_hunk, hunk_selection_payload{}, false, {}),
        make(k::stash, stash_payload{}, true, {"stash", "save"}),
        make(k::stash, stash_payload{false, false, true, ""}, true, {"stash", "save", "--staged"}),
        make(k::stash, stash_payload{true, true, true, "m"}, true, {"stash", "push", "--include-untracked", "--keep-index", "--staged", "-m", "m"}),
        make(k::stash, stash_payload{false, false, false, "-m2"}, true, {"stash", "push", "-m", "-m2"}),
        make(k::pop_stash, stash_index_payload{2}, true, {"stash", "pop", "stash@{2}"}),
        make(k::apply_stash, stash_index_payload{0}, true, {"stash", "apply", "stash@{0}"}),
        make(k::drop_stash, stash_index_payload{1}, true, {"stash", "drop", "-q", "stash@{1}"}),
        make(k::clear_stashes, std::monostate{}, true, {"stash", "clear"}),
        make(k::update_file_mode, file_mode_payload{id(id_a), 4, ":x"}, true, {"update-index", "--cacheinfo", "0100755", id_a, ":x"}),
        make(k::update_file_mode, file_mode_payload{id(id_a), 2, "l"}, true, {"update-index", "--cacheinfo", "0120000", id_a, "l"}),
        make(k::update_file_mode, file_mode_payload{ostrel::object_id{}, 0, "f"}, true, {"update-index", "--cacheinfo", "0100644", std::string(40, '0'), "f"}),
        make(k::update_file_mode, file_mode_payload{working_directory_id(), 4, "f"}, false, {}),
        make(k::cherry_pick, cherry_pick_payload{{id(id_a), id(id_b)}, 0, 1, true}, true, {"cherry-pick", id_a, id_b, "--no-commit", "-x", "-m", "1"}),
        make(k::cherry_pick, cherry_pick_payload{{id(id_a)}, 1, 0, false}, true, {"cherry-pick", id_a}),
        make(k::cherry_pick_abort, std::monostate{}, true, {"cherry-pick", "--abort"}),
        make(k::cherry_pick_continue, std::monostate{}, true, {"cherry-pick", "--continue"}),
        make(k::set_config, set_config_payload{"user.name", "-x", true}, true, {"config", "--global", "--end-of-options", "user.name", "-x"}),
        make(k::set_config, set_config_payload{"a.b", "c", false}, true, {"config", "--end-of-options", "a.b", "c"}),
        make(k::unset_config, unset_config_payload{"a.b", true}, true, {"config", "--unset", "--global", "--end-of-options", "a.b"}),
        make(k::delete_files, path_list_payload{{":u", "v"}}, true, {"clean", "-qf", "--", ":u", "v"}, literal),
        make(k::clean_working_dir, std::monostate{}, true, {"clean", "-fd"}),
        make(k::create_tag, create_tag_payload{id(id_a), "v1", "", false}, true, {"tag", "--end-of-options", "v1", id_a}),
        make(k::create_tag, create_tag_payload{id(id_a), "v1", "", true}, true, {"tag", "-a", "-m", "", "--end-of-options", "v1", id_a}),
        make(k::create_tag, create_tag_payload{id(id_a), "v1", "-note", false}, true, {"tag", "-a", "-m", "-note", "--end-of-options", "v1", id_a}),
        make(k::delete_tag, ref_payload{"refs/tags/v1"}, true, {"tag", "-d", "--end-of-options", "v1"}),
        make(k::delete_remote_ref, remote_ref_payload{"refs/tags/t", "o"}, true, {"push", "--delete", "--end-of-options", "o", "refs/tags/t"}),
        make(k::delete_remote_ref, remote_ref_payload{"t", "o"}, true, {"push", "--delete", "--end-of-options", "o", "t"}),
        make(k::add_submodule, add_submodule_payload{"../s.git", "s"}, true, {"submodule", "add", "--name", "s", "--", "../s.git"}),
        make(k::add_submodule, add_submodule_payload{"../s.git", ""}, true, {"submodule", "add", "--", "../s.git"}),
        make(k::update_submodule, update_submodule_payload{0, true, "s"}, true, {"submodule", "update", "--init", "--", "s"}),
        make(k::update_submodule, update_submodule_payload{1, false, "s"}, true, {"submodule", "update", "--recursive"}),
        make(k::update_submodule, update_submodule_payload{2, true, "s"}, true, {"submodule"}),
        make(k::sync_submodule, sync_submodule_payload{0, "s"}, true, {"submodule", "sync", "--", "s"}),
        make(k::sync_submodule, sync_submodule_payload{1, "s"}, true, {"submodule", "sync", "--recursive"}),
        make(k::sync_submodule, sync_submodule_payload{9, "s"}, true, {"submodule"}),
        make(k::custom, custom_payload{{"log", "--upload-pack=x", ""}}, true, {"log", "--upload-pack=x", ""}),
        make(k::gitflow_start, gitflow_start_payload{2, "f", ""}, true, {"flow", "feature", "start", "f"}),
        make(k::gitflow_start, gitflow_start_payload{4, "1.0", "develop"}, true, {"flow", "release", "start", "1.0", "develop"}),
        make(k::gitflow_finish, gitflow_finish_payload{5, "h", ""}, true, {"flow", "hotfix", "finish", "--notag", "h"}),
        make(k::gitflow_finish, gitflow_finish_payload{4, "r", ""}, true, {"flow", "release", "finish", "--notag", "r"}),
        make(k::gitflow_finish, gitflow_finish_payload{2, "f", ""}, true, {"flow", "feature", "finish", "f"}),
        make(k::gitflow_finish, gitflow_finish_payload{5, "h", "msg"}, true, {"flow", "hotfix", "finish", "-m", "msg", "h"}),
        make(k::gitflow_publish, gitflow_branch_payload{3, "b"}, true, {"flow", "bugfix", "publish", "b"}),
        make(k::gitflow_rebase, gitflow_branch_payload{8, "b"}, true, {"flow", "", "rebase", "b"}),
        make(k::interactive_edit_commit, interactive_edit_payload{}, false, {}),
        make(k::set_upstream, set_upstream_payload{"main", "o/main"}, true, {"branch", "--set-upstream-to", "o/main", "--end-of-options", "main"}),
        make(k::unset_upstream, branch_payload{"-x"}, true, {"branch", "--unset-upstream", "--end-of-options", "-x"}),
        make(k::add_safe_directory, safe_directory_payload{"/srv/a b"}, true, {"config", "--global", "--add", "--end-of-options", "safe.directory", "/srv/a b"}),
        make(static_cast<k>(65), std::monostate{}, true, {}),
        // clang-format on
    };
}

TEST(git_command, golden_arguments_and_environment_for_every_kind) {
    std::set<uint32_t> covered;
    for (const golden_case& entry : golden_table()) {
        strings arguments = {"git"};
        std::vector<environment_variable> environment;
        const bool complete = entry.command.build_arguments(arguments, environment);
        strings environment_texts;
        for (const environment_variable& variable : environment)
            environment_texts.push_back(variable.name + "=" + variable.value);
        strings expected = {"git"};
        expected.insert(expected.end(), entry.arguments.begin(), entry.arguments.end());
        const std::string label = "kind " + std::to_string(static_cast<uint32_t>(entry.command.kind));
        EXPECT_EQ(complete, entry.complete) << label;
        // An operation kind leaves the list as it found it.
        EXPECT_EQ(joined(arguments), joined(expected)) << label;
        EXPECT_EQ(joined(environment_texts), joined(entry.environment)) << label;
        covered.insert(static_cast<uint32_t>(entry.command.kind));
    }
    for (uint32_t kind = 0; kind < git_command_kind_count; ++kind)
        EXPECT_TRUE(covered.count(kind)) << "kind " << kind << " has no golden case";
}

TEST(git_command, a_payload_of_another_shape_reads_as_defaults) {
    const git_command wrong{k::checkout, path_list_payload{{"a"}}};
    strings arguments = {"git"};
    std::vector<environment_variable> environment;
    EXPECT_TRUE(wrong.build_arguments(arguments, environment));
    EXPECT_EQ(arguments, (strings{"git", "checkout", "", "--"}));
}

// One record of every kind whose texts are too long to sit inside the string itself, so that a
// copy, move or destroy that shares or loses heap memory shows under the address sanitizer.
std::vector<git_command> heap_owning_records() {
    const std::string t = "a text long enough to live on the heap ";
    file_diff_key key;
    key.old_path = t + "old";
    key.new_path = t + "new";
    const std::vector<diff_line_bounds> bounds = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    const std::vector<ostrel::object_id> ids = {id(id_a), id(id_b)};
    auto* graph = reinterpret_cast<commit_graph*>(uintptr_t{0x1000});
    return {
        {k::stage_files, path_list_payload{{t + "1", t + "2"}}},
        {k::stage_all, stage_all_payload{true}},
        {k::checkout_conflict_side, conflict_side_payload{t, 1}},
        {k::unstage_files, path_list_payload{{t + "3"}}},
        {k::unstage_all, std::monostate{}},
        {k::discard_files, path_list_payload{{t + "4", t + "5", t + "6"}}},
        {k::discard_all, discard_all_payload{true}},
        git_command::commit(1, t + "message", true),
        {k::create_patch, create_patch_payload{t + "out", id(id_a), id(id_b), t + "filter", true}},
        {k::apply_patch, apply_patch_payload{t + "patch"}},
        git_command::edit_commit(id(id_a), graph, t + "m", t + "n", t + "e", 77, ids),
        {k::revert_commit, revert_commit_payload{ids, 1}},
        {k::revert_abort, std::monostate{}},
        {k::checkout, ref_payload{t + "ref"}},
        git_command::checkout_new_branch(t + "name", t + "start"),
        {k::delete_branch, delete_branch_payload{t + "ref", 1}},
        {k::delete_remote_branch, remote_branch_payload{t + "remote", t + "branch"}},
        {k::rename_branch, rename_payload{t + "old", t + "new"}},
        {k::merge_branch, merge_payload{t + "ref", true, false, true, false}},
        {k::merge_abort, std::monostate{}},
        {k::rebase_branch, rebase_payload{t + "onto", true}},
        {k::rebase_abort, std::monostate{}},
        {k::rebase_continue, std::monostate{}},
        {k::rebase_skip, std::monostate{}},
        git_command::fetch(2, t + "remote"),
        git_command::push(1, t + "remote", t + "branch", true),
        {k::add_remote, add_remote_payload{t + "name", t + "url"}},
        {k::delete_remote, remote_name_payload{t + "name"}},
        {k::rename_remote, rename_payload{t + "a", t + "b"}},
        {k::reset, reset_payload{id(id_b), 2}},
        {k::reset_to_reflog, reset_to_reflog_payload{t + "undo", 3, 1, id(id_a), t + "branch"}},
        {k::stage_hunk, hunk_selection_payload{key, bounds}},
        {k::discard_hunk, hunk_selection_payload{key, bounds}},
        {k::cherry_pick_file, file_pick_payload{id(id_a), id(id_b), t + "from", t + "to"}},
        {k::cherry_pick_hunk, hunk_selection_payload{key, bounds}},
        {k::revert_file, file_pick_payload{id(id_b), id(id_a), t + "x", t + "y"}},
        {k::revert_hunk, hunk_selection_payload{key, bounds}},
        {k::stash, stash_payload{true, true, false, t + "stash"}},
        {k::pop_stash, stash_index_payload{2}},
        {k::apply_stash, stash_index_payload{3}},
        {k::drop_stash, stash_index_payload{4}},
        {k::clear_stashes, std::monostate{}},
        {k::update_file_mode, file_mode_payload{working_directory_id(), 4, t + "path"}},
        {k::cherry_pick, cherry_pick_payload{ids, 0, 1, true}},
        {k::cherry_pick_abort, std::monostate{}},
        {k::cherry_pick_continue, std::monostate{}},
        git_command::config_set(t + "key", t + "value", true),
        git_command::config_unset(t + "key", false),
        {k::delete_files, path_list_payload{{t + "7"}}},
        {k::clean_working_dir, std::monostate{}},
        {k::create_tag, create_tag_payload{id(id_a), t + "tag", t + "message", true}},
        {k::delete_tag, ref_payload{t + "tag"}},
        {k::delete_remote_ref, remote_ref_payload{t + "ref", t + "remote"}},
        {k::add_submodule, add_submodule_payload{t + "url", t + "name"}},
        {k::update_submodule, update_submodule_payload{0, true, t + "path"}},
        {k::sync_submodule, sync_submodule_payload{1, t + "path"}},
        {k::custom, custom_payload{{t + "a", t + "b", ""}}},
        {k::gitflow_start, gitflow_start_payload{2, t + "name", t + "base"}},
        {k::gitflow_finish, gitflow_finish_payload{4, t + "name", t + "message"}},
        {k::gitflow_publish, gitflow_branch_payload{3, t + "name"}},
        {k::gitflow_rebase, gitflow_branch_payload{5, t + "name"}},
        git_command::interactive_edit_commit(edit_request{2, id(id_a), ids}, graph),
        {k::set_upstream, set_upstream_payload{t + "branch", t + "upstream"}},
        {k::unset_upstream, branch_payload{t + "branch"}},
        {k::add_safe_directory, safe_directory_payload{t + "path"}},
    };
}

TEST(git_command, copy_move_and_destroy_of_every_kind_keep_each_record_whole) {
    const std::vector<git_command> expected = heap_owning_records();
    ASSERT_EQ(expected.size(), git_command_kind_count);
    for (uint32_t kind = 0; kind < git_command_kind_count; ++kind) {
        const git_command& want = expected[kind];
        ASSERT_EQ(static_cast<uint32_t>(want.kind), kind);
        SCOPED_TRACE("kind " + std::to_string(kind));

        // A copy outlives its original.
        auto original = std::make_unique<git_command>(heap_owning_records()[kind]);
        const git_command copy = *original;
        original.reset();
        EXPECT_EQ(copy, want);

        // A move takes the texts over; the source stays a record that is destroyed normally.
        git_command source = copy;
        git_command moved = std::move(source);
        EXPECT_EQ(moved, want);
        if (kind == 0)
            EXPECT_TRUE(source.get<path_list_payload>().paths.empty());

        // Assigning over a record of another kind frees that one's texts first.
        git_command other = expected[(kind + 1) % git_command_kind_count];
        other = copy;
        EXPECT_EQ(other, want);
        git_command other_moved = expected[(kind + 7) % git_command_kind_count];
        other_moved = std::move(moved);
        EXPECT_EQ(other_moved, want);
    }
}

TEST(git_command, names_that_git_would_read_as_options_are_refused) {
    const std::vector<git_command> refused = {
        {k::checkout, ref_payload{"--orphan=x"}},
        {k::create_branch, create_branch_payload{"-x", ""}},
        {k::create_branch, create_branch_payload{"t", "--upload-pack=touch pwned"}},
        {k::gitflow_start, gitflow_start_payload{2, "-f", ""}},
        {k::gitflow_start, gitflow_start_payload{2, "f", "-b"}},
        {k::gitflow_finish, gitflow_finish_payload{2, "-f", ""}},
        {k::gitflow_publish, gitflow_branch_payload{2, "-f"}},
        {k::gitflow_rebase, gitflow_branch_payload{2, "-f"}},
        {k::fetch_or_pull, fetch_or_pull_payload{7, "--upload-pack=touch pwned"}},
        {k::fetch_or_pull, fetch_or_pull_payload{9, "-x"}},
        {k::fetch_or_pull, fetch_or_pull_payload{6, "-x"}},
    };
    for (const git_command& command : refused)
        EXPECT_NE(command.refusal(), "") << static_cast<uint32_t>(command.kind);
    EXPECT_EQ(git_command(k::checkout, ref_payload{"-x"}).refusal(),
              "Refused to run git: the name \"-x\" starts with \"-\"");

    const std::vector<git_command> accepted = {
        {k::checkout, ref_payload{"main"}},
        {k::create_branch, create_branch_payload{"a-b", "c-d"}},
        {k::gitflow_finish, gitflow_finish_payload{2, "f", "-message"}},
        {k::rename_branch, rename_payload{"-a", "-b"}},
        {k::custom, custom_payload{{"-x"}}},
        {k::fetch_or_pull, fetch_or_pull_payload{0, "-x"}},
    };
    for (const git_command& command : accepted)
        EXPECT_EQ(command.refusal(), "") << static_cast<uint32_t>(command.kind);
}

TEST(gitflow, branch_kind_names) {
    const strings expected = {"master", "develop", "feature", "bugfix", "release",
                              "hotfix", "support", "other",   ""};
    for (uint32_t index = 0; index < expected.size(); ++index)
        EXPECT_EQ(gitflow::branch_kind_name(index), expected[index]);
    EXPECT_EQ(gitflow::branch_kind_name(UINT32_MAX), "");
}

TEST(command_environment, editor_ssh_pager_and_git_dir_in_order) {
    git_process_settings settings;
    auto texts = [](const std::vector<environment_variable>& variables) {
        strings out;
        for (const environment_variable& variable : variables)
            out.push_back(variable.name + "=" + variable.value);
        return out;
    };
    EXPECT_EQ(texts(command_environment(k::commit, settings, "/r/.git", false)),
              (strings{"GIT_EDITOR=true", "GIT_PAGER=cat"}));

    settings.editor_path = "/opt/my editor/it's \"$(touch pwned)\"";
    settings.ssh_path = "/usr/bin/ssh -v";
    // Only user-defined commands get the editor; its path stays one shell word.
    EXPECT_EQ(texts(command_environment(k::custom, settings, "/r/.git", true)),
              (strings{"GIT_EDITOR='/opt/my editor/it'\\''s \"$(touch pwned)\"' --wait",
                       "GIT_SSH=/usr/bin/ssh -v", "GIT_PAGER=cat", "GIT_DIR=/r/.git"}));
    EXPECT_EQ(git_editor_value(k::commit, settings), "true");
    settings.editor_wait_args.clear();
    EXPECT_EQ(git_editor_value(k::custom, settings), "'/opt/my editor/it'\\''s \"$(touch pwned)\"'");
    settings.editor_path.clear();
    EXPECT_EQ(git_editor_value(k::custom, settings), "true");
}

} // namespace

namespace {

TEST(git_command, builders_make_the_kind_and_its_record) {
    const git_command commit = git_command::commit(2, "Initial commit", true);
    EXPECT_EQ(commit.kind, k::commit);
    EXPECT_EQ(commit.get<commit_payload>().mode, 2);
    EXPECT_EQ(commit.get<commit_payload>().message, "Initial commit");
    EXPECT_TRUE(commit.get<commit_payload>().no_verify);

    ostrel::object_id id;
    id.bytes.fill(7);
    const git_command edit = git_command::edit_commit(id, nullptr, "new text", "A U Thor", "a@x", 1234, {id});
    EXPECT_EQ(edit.kind, k::edit_commit);
    const auto& record = edit.get<edit_commit_payload>();
    EXPECT_EQ(record.commit, id);
    EXPECT_EQ(record.message, "new text");
    EXPECT_EQ(record.committer_name, "A U Thor");
    EXPECT_EQ(record.committer_email, "a@x");
    EXPECT_EQ(record.committer_date, 1234);
    EXPECT_EQ(record.parents, std::vector<ostrel::object_id>{id});

    struct argument_case {
        git_command command;
        k kind;
        strings arguments;
    };
    const std::vector<argument_case> cases = {
        {git_command::config_set("user.name", "Ann", true), k::set_config, {}},
        {git_command::config_unset("user.email", false), k::unset_config, {}},
        {git_command::checkout_new_branch("develop", "master"),
         k::create_branch,
         {"git", "checkout", "-b", "develop", "master"}},
        {git_command::checkout_new_branch("master", ""),
         k::create_branch,
         {"git", "checkout", "-b", "master"}},
    };
    for (const argument_case& c : cases) {
        EXPECT_EQ(c.command.kind, c.kind);
        if (c.arguments.empty())
            continue;
        strings arguments = {"git"};
        std::vector<environment_variable> environment;
        EXPECT_TRUE(c.command.build_arguments(arguments, environment));
        EXPECT_EQ(arguments, c.arguments);
    }
    EXPECT_EQ(git_command::add({"a", "*.c"}), git_command(k::stage_files, path_list_payload{{"a", "*.c"}}));
    EXPECT_EQ(git_command::fetch(3, "o"), git_command(k::fetch_or_pull, fetch_or_pull_payload{3, "o"}));
    EXPECT_EQ(git_command::push(2, "o", "main", true),
              git_command(k::push, push_payload{2, "o", "main", true}));
    auto* graph = reinterpret_cast<commit_graph*>(uintptr_t{0x2000});
    const git_command edit_commit = git_command::interactive_edit_commit(edit_request{4, id, {id}}, graph);
    EXPECT_EQ(edit_commit.kind, k::interactive_edit_commit);
    EXPECT_EQ(edit_commit.get<interactive_edit_payload>().graph, graph);
    EXPECT_EQ(edit_commit.get<interactive_edit_payload>().request.sub_kind, 4u);
    EXPECT_EQ(edit_commit.get<interactive_edit_payload>().request.commits,
              std::vector<ostrel::object_id>{id});

    EXPECT_EQ(cases[0].command.get<set_config_payload>().key, "user.name");
    EXPECT_EQ(cases[0].command.get<set_config_payload>().value, "Ann");
    EXPECT_TRUE(cases[0].command.get<set_config_payload>().global);
    EXPECT_EQ(cases[1].command.get<unset_config_payload>().key, "user.email");
    EXPECT_FALSE(cases[1].command.get<unset_config_payload>().global);
}

} // namespace

namespace {

size_t message_option_of(const git_command& command) {
    std::vector<std::string> arguments{"git"};
    std::vector<environment_variable> environment;
    command.build_arguments(arguments, environment);
    return command.message_option(arguments);
}

} // namespace

// Commit and tag messages may be of any size and go to git through a file; other texts, and
// commands without a message, stay on the command line.
TEST(git_command, the_message_of_a_commit_or_a_tag_is_found_for_its_file) {
    EXPECT_EQ(message_option_of(git_command::commit(0, "-m", false)), 5u); // git -c gc.auto=0 commit -q -m
    EXPECT_EQ(message_option_of(git_command::commit(1, "text", true)), 7u);
    EXPECT_EQ(message_option_of(git_command::commit(1, "", false)), 0u); // --no-edit, no message
    EXPECT_EQ(message_option_of(
                  {git_command_kind::create_tag, create_tag_payload{ostrel::object_id{}, "v1", "-m", false}}),
              3u); // git tag -a -m
    EXPECT_EQ(message_option_of(
                  {git_command_kind::create_tag, create_tag_payload{ostrel::object_id{}, "v1", "", false}}),
              0u);
    EXPECT_EQ(message_option_of({git_command_kind::stash, stash_payload{false, false, false, "text"}}), 0u);
}
