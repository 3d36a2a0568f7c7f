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

// Forty hex digits make one full object id. The repeated digit keeps it easy to tell from id_b in
// a failure message.
const std::string id_a(40, 'a');
// Also forty digits: the sixteen hex digits twice, then 01234567. Neighbouring digits differ, so a
// shifted, reversed or cut id would not compare equal, which the uniform id_a could hide.
const std::string id_b = "0123456789abcdef0123456789abcdef01234567";

// Parses the digits between the two pointers, so the whole string is taken by length and not up to
// a terminator. The golden rows expect the same forty digits back in git's arguments, which also
// checks that an id survives the trip from text to bytes and back.
ostrel::object_id id(const std::string& hex) {
    return ostrel::object_id_from_hex(hex.data(), hex.data() + hex.size());
}

// One row of the golden table: a command and what build_arguments must do with it.
struct golden_case {
    git_command command;
    // The expected return value of build_arguments. False marks a command that git's arguments
    // alone do not carry out, and such a row has an empty argument list. It can depend on the
    // fields and not just on the kind: file_mode_payload is true with a real or a null id, but
    // false with working_directory_id().
    bool complete;
    strings arguments;   // after "git"
    strings environment; // NAME=value
};

// Wraps a bare payload into a git_command, so a row names its kind only through the payload type.
// A row without the last argument still makes a claim: the command must add no environment
// variable at all.
golden_case make(git_command_payload payload, bool complete, strings arguments, strings environment = {}) {
    return {git_command{std::move(payload)}, complete, std::move(arguments), std::move(environment)};
}

// Puts each text in brackets so that a failure shows where one argument ends and the next begins.
// {"a b"} becomes [a b] while {"a", "b"} becomes [a][b], and an empty argument still shows as [],
// unlike an empty list, which gives no text.
std::string joined(const strings& texts) {
    std::ostringstream out;
    for (const std::string& text : texts)
        out << '[' << text << ']';
    // Equal strings here mean the same texts in the same order, so the test that compares them
    // also fixes the order of options and variables.
    return out.str();
}

// The expected command lines, with at least one row for each kind and more where a field changes
// the result. Casts such as conflict_side(7) or branch_delete_mode(5) are values outside the named
// ones: they pin down that the matching option is left out while the rest is still built, so side
// 7 gives "checkout -- f". For fetch_mode(10) even the subcommand is missing, and only the -c pair
// and --progress remain.
std::vector<golden_case> golden_table() {
    // Git accepts -c only ahead of the subcommand, and the setting is a separate argument after
    // it. gc.auto=0 keeps automatic garbage collection from starting during the command. The
    // encoding pair comes second and belongs to commits that pass a message; an amend with an
    // empty message keeps the old one through --no-edit and so goes without it.
    const std::string gc_c = "-c", gc = "gc.auto=0", utf8 = "i18n.commitEncoding=UTF-8";
    // With 0 git fails instead of asking for a user name or password on a terminal, where the
    // command could otherwise wait for an answer.
    const strings prompt = {"GIT_TERMINAL_PROMPT=0"};
    // Makes git take each path as plain text. The "--" in the same rows only ends the options;
    // without this variable "*.c" would still match as a pattern and the leading colon of ":b"
    // would be read as pathspec syntax.
    const strings literal = {"GIT_LITERAL_PATHSPECS=1"};
    // Rows may stand in any order. Some results depend on several fields. A reflog reset checks
    // out the branch if one is given, else resets to the id if it is set, else to HEAD@{3}. A push
    // names its target and sets the upstream only when remote and branch are both non-empty, so
    // remote "o" with branch "" gives neither. A stash with a message uses "push -m", one without
    // uses "save". Deleting refs/remotes/origin/t strips the prefix and adds -r, while
    // refs/heads/t becomes just t.
    return {
        // clang-format off
        make(stage_files_payload{{"a", ":b", "c:d", "*.c"}}, true, {"add", "--", "a", ":b", "c:d", "*.c"}, literal),
        make(stage_all_payload{true}, true, {"add", "-u"}),
        make(stage_all_payload{false}, true, {"add", "-A"}),
        make(conflict_side_payload{"-x", conflict_side::ours}, true, {"checkout", "--ours", "--", "-x"}, literal),
        make(conflict_side_payload{":f", conflict_side::theirs}, true, {"checkout", "--theirs", "--", ":f"}, literal),
        make(conflict_side_payload{"f", static_cast<conflict_side>(7)}, true, {"checkout", "--", "f"}, literal),
        make(unstage_files_payload{{":a"}}, true, {"reset", "-q", "--", ":a"}, literal),
        make(unstage_all_payload{}, false, {}, literal),
        make(discard_files_payload{{"x", ":y"}}, true, {"checkout", "--", "x", ":y"}, literal),
        make(discard_all_payload{true}, true, {"checkout", "--force", "--", "."}),
        make(discard_all_payload{false}, true, {"checkout", "--", "."}),
        make(commit_payload{commit_mode::plain, "-m2", false}, true, {gc_c, gc, gc_c, utf8, "commit", "-q", "-m", "-m2"}),
        make(commit_payload{commit_mode::amend, "", true}, true, {gc_c, gc, "commit", "-q", "--no-verify", "--amend", "--no-edit"}),
        make(commit_payload{commit_mode::amend, "msg", false}, true, {gc_c, gc, gc_c, utf8, "commit", "-q", "--amend", "-m", "msg"}),
        make(commit_payload{commit_mode::allow_empty, "", false}, true, {gc_c, gc, gc_c, utf8, "commit", "-q", "--allow-empty", "-m", ""}),
        make(commit_payload{static_cast<commit_mode>(3), "msg", true}, true, {gc_c, gc, gc_c, utf8, "commit", "-q", "--no-verify"}),
        make(create_patch_payload{}, false, {}),
        make(apply_patch_payload{"/tmp/-p.patch"}, true, {"apply", "--", "/tmp/-p.patch"}),
        make(edit_commit_payload{}, false, {}),
        make(revert_commit_payload{{id(id_a), id(id_b)}, 2}, true, {"revert", "--no-commit", "-m", "2", id_a, id_b}),
        make(revert_commit_payload{{id(id_a)}, 0}, true, {"revert", "--no-commit", id_a}),
        make(revert_abort_payload{}, true, {"revert", "--abort"}),
        make(checkout_payload{"main"}, true, {"checkout", "main", "--"}),
        make(create_branch_payload{"topic", ""}, true, {"checkout", "-b", "topic"}),
        make(create_branch_payload{"topic", "origin/main"}, true, {"checkout", "-b", "topic", "origin/main"}),
        make(delete_branch_payload{"refs/heads/-x", branch_delete_mode::force}, true, {"branch", "-D", "--", "-x"}),
        make(delete_branch_payload{"refs/remotes/origin/t", branch_delete_mode::merged_only}, true, {"branch", "-r", "-d", "--", "origin/t"}),
        make(delete_branch_payload{"refs/heads/t", static_cast<branch_delete_mode>(5)}, true, {"branch", "--", "t"}),
        make(remote_branch_payload{"origin", "t"}, true, {"push", "--delete", "--", "origin", "t"}, prompt),
        make(rename_branch_payload{"-a", "-b"}, true, {"branch", "-m", "--", "-a", "-b"}),
        make(merge_payload{"-x", true, true, true, true}, true, {gc_c, gc, "merge", "--no-commit", "--no-ff", "--squash", "--allow-unrelated-histories", "--end-of-options", "-x"}),
        make(merge_payload{"main"}, true, {gc_c, gc, "merge", "--end-of-options", "main"}),
        make(merge_abort_payload{}, true, {gc_c, gc, "merge", "--abort"}),
        make(rebase_payload{"main", true}, true, {gc_c, gc, "rebase", "--autostash", "--end-of-options", "main"}),
        make(rebase_payload{"main", false}, true, {gc_c, gc, "rebase", "--end-of-options", "main"}),
        make(rebase_abort_payload{}, true, {gc_c, gc, "rebase", "--abort"}),
        make(rebase_continue_payload{}, true, {gc_c, gc, "rebase", "--continue"}),
        make(rebase_skip_payload{}, true, {gc_c, gc, "rebase", "--skip"}),
        make(fetch_or_pull_payload{fetch_mode::fetch, ""}, true, {gc_c, gc, "fetch", "--progress"}, prompt),
        make(fetch_or_pull_payload{fetch_mode::fetch, "o"}, true, {gc_c, gc, "fetch", "--progress", "--end-of-options", "o"}, prompt),
        make(fetch_or_pull_payload{fetch_mode::fetch_tags, "o"}, true, {gc_c, gc, "fetch", "--tags", "--progress", "--end-of-options", "o"}, prompt),
        make(fetch_or_pull_payload{fetch_mode::fetch_prune, "o"}, true, {gc_c, gc, "fetch", "--prune", "--progress", "--end-of-options", "o"}, prompt),
        make(fetch_or_pull_payload{fetch_mode::fetch_all, "o"}, true, {gc_c, gc, "fetch", "--all", "--progress"}, prompt),
        make(fetch_or_pull_payload{fetch_mode::fetch_all_tags, "o"}, true, {gc_c, gc, "fetch", "--all", "--tags", "--progress"}, prompt),
        make(fetch_or_pull_payload{fetch_mode::fetch_all_prune, "o"}, true, {gc_c, gc, "fetch", "--all", "--prune", "--progress"}, prompt),
        make(fetch_or_pull_payload{fetch_mode::pull, "o"}, true, {gc_c, gc, "pull", "--progress", "--end-of-options", "o"}, prompt),
        make(fetch_or_pull_payload{fetch_mode::pull_ff_only, "o"}, true, {gc_c, gc, "pull", "--ff-only", "--progress", "--end-of-options", "o"}, prompt),
        make(fetch_or_pull_payload{fetch_mode::pull_rebase, "o"}, true, {gc_c, gc, "pull", "--rebase", "--progress", "--end-of-options", "o"}, prompt),
        make(fetch_or_pull_payload{fetch_mode::pull_rebase_autostash, "o"}, true, {gc_c, gc, "pull", "--rebase", "--autostash", "--progress", "--end-of-options", "o"}, prompt),
        make(fetch_or_pull_payload{static_cast<fetch_mode>(10), "o"}, true, {gc_c, gc, "--progress"}, prompt),
        make(push_payload{push_mode::plain, "o", "main", true}, true, {"push", "--progress", "--set-upstream", "--end-of-options", "o", "main"}, prompt),
        make(push_payload{push_mode::force, "o", "main", false}, true, {"push", "--force", "--progress", "--end-of-options", "o", "main"}, prompt),
        make(push_payload{push_mode::force_with_lease, "o", "", true}, true, {"push", "--force-with-lease", "--progress"}, prompt),
        make(push_payload{push_mode::no_verify, "", "main", false}, true, {"push", "--no-verify", "--progress"}, prompt),
        make(add_remote_payload{"o", "/srv/r.git"}, true, {"remote", "add", "--", "o", "/srv/r.git"}),
        make(remote_name_payload{"o"}, true, {"remote", "remove", "--", "o"}),
        make(rename_remote_payload{"o", "p"}, true, {"remote", "rename", "--", "o", "p"}),
        make(reset_payload{id(id_a), reset_mode::soft}, true, {"reset", "--soft", id_a}),
        make(reset_payload{id(id_a), reset_mode::hard}, true, {"reset", "--hard", id_a}),
        make(reset_payload{id(id_a), reset_mode::keep}, true, {"reset", "--keep", id_a}),
        make(reset_payload{id(id_a), static_cast<reset_mode>(7)}, true, {"reset", id_a}),
        make(reset_to_reflog_payload{"undo", 3, reset_mode::mixed, {}, ""}, true, {"reset", "--mixed", "HEAD@{3}"}, {"GIT_REFLOG_ACTION=undo"}),
        make(reset_to_reflog_payload{"", 0, reset_mode::hard, {}, ""}, true, {"reset", "--hard", "HEAD@{0}"}),
        make(reset_to_reflog_payload{"redo", 3, reset_mode::mixed, id(id_a), ""}, true, {"reset", "--mixed", id_a}, {"GIT_REFLOG_ACTION=redo"}),
        make(reset_to_reflog_payload{"undo", 3, reset_mode::keep, id(id_a), ""}, true, {"reset", "--keep", id_a}, {"GIT_REFLOG_ACTION=undo"}),
        make(reset_to_reflog_payload{"undo", 3, reset_mode::mixed, id(id_a), "main"}, true, {"checkout", "main", "--"}, {"GIT_REFLOG_ACTION=undo"}),
        make(stage_hunk_payload{}, false, {}),
        make(discard_hunk_payload{}, false, {}),
        make(cherry_pick_file_payload{}, false, {}),
        make(cherry_pick_hunk_payload{}, false, {}),
        make(revert_file_payload{}, false, {}),
        make(revert_hunk_payload{}, false, {}),
        make(stash_payload{}, true, {"stash", "save"}),
        make(stash_payload{false, false, true, ""}, true, {"stash", "save", "--staged"}),
        make(stash_payload{true, true, true, "m"}, true, {"stash", "push", "--include-untracked", "--keep-index", "--staged", "-m", "m"}),
        make(stash_payload{false, false, false, "-m2"}, true, {"stash", "push", "-m", "-m2"}),
        make(pop_stash_payload{2}, true, {"stash", "pop", "stash@{2}"}),
        make(apply_stash_payload{0}, true, {"stash", "apply", "stash@{0}"}),
        make(drop_stash_payload{1}, true, {"stash", "drop", "-q", "stash@{1}"}),
        make(clear_stashes_payload{}, true, {"stash", "clear"}),
        make(file_mode_payload{id(id_a), file_mode_change::executable, ":x"}, true, {"update-index", "--cacheinfo", "0100755", id_a, ":x"}),
        make(file_mode_payload{id(id_a), file_mode_change::symbolic_link, "l"}, true, {"update-index", "--cacheinfo", "0120000", id_a, "l"}),
        make(file_mode_payload{ostrel::object_id{}, file_mode_change::regular, "f"}, true, {"update-index", "--cacheinfo", "0100644", std::string(40, '0'), "f"}),
        make(file_mode_payload{working_directory_id(), file_mode_change::executable, "f"}, false, {}),
        make(cherry_pick_payload{{id(id_a), id(id_b)}, false, 1, true}, true, {"cherry-pick", id_a, id_b, "--no-commit", "-x", "-m", "1"}),
        make(cherry_pick_payload{{id(id_a)}, true, 0, false}, true, {"cherry-pick", id_a}),
        make(cherry_pick_abort_payload{}, true, {"cherry-pick", "--abort"}),
        make(cherry_pick_continue_payload{}, true, {"cherry-pick", "--continue"}),
        make(set_config_payload{"user.name", "-x", true}, true, {"config", "--global", "--end-of-options", "user.name", "-x"}),
        make(set_config_payload{"a.b", "c", false}, true, {"config", "--end-of-options", "a.b", "c"}),
        make(unset_config_payload{"a.b", true}, true, {"config", "--unset", "--global", "--end-of-options", "a.b"}),
        make(delete_files_payload{{":u", "v"}}, true, {"clean", "-qf", "--", ":u", "v"}, literal),
        make(clean_working_dir_payload{}, true, {"clean", "-fd"}),
        make(create_tag_payload{id(id_a), "v1", "", false}, true, {"tag", "--end-of-options", "v1", id_a}),
        make(create_tag_payload{id(id_a), "v1", "", true}, true, {"tag", "-a", "-m", "", "--end-of-options", "v1", id_a}),
        make(create_tag_payload{id(id_a), "v1", "-note", false}, true, {"tag", "-a", "-m", "-note", "--end-of-options", "v1", id_a}),
        make(delete_tag_payload{"refs/tags/v1"}, true, {"tag", "-d", "--end-of-options", "v1"}),
        make(remote_ref_payload{"refs/tags/t", "o"}, true, {"push", "--delete", "--end-of-options", "o", "refs/tags/t"}),
        make(remote_ref_payload{"t", "o"}, true, {"push", "--delete", "--end-of-options", "o", "t"}),
        make(add_submodule_payload{"../s.git", "s"}, true, {"submodule", "add", "--name", "s", "--", "../s.git"}),
        make(add_submodule_payload{"../s.git", ""}, true, {"submodule", "add", "--", "../s.git"}),
        make(update_submodule_payload{submodule_reach::one_path, true, "s"}, true, {"submodule", "update", "--init", "--", "s"}),
        make(update_submodule_payload{submodule_reach::recursive, false, "s"}, true, {"submodule", "update", "--recursive"}),
        make(update_submodule_payload{static_cast<submodule_reach>(2), true, "s"}, true, {"submodule"}),
        make(sync_submodule_payload{submodule_reach::one_path, "s"}, true, {"submodule", "sync", "--", "s"}),
        make(sync_submodule_payload{submodule_reach::recursive, "s"}, true, {"submodule", "sync", "--recursive"}),
        make(sync_submodule_payload{static_cast<submodule_reach>(9), "s"}, true, {"submodule"}),
        make(custom_payload{{"log", "--upload-pack=x", ""}}, true, {"log", "--upload-pack=x", ""}),
        make(gitflow_start_payload{gitflow_branch_kind::feature, "f", ""}, true, {"flow", "feature", "start", "f"}),
        make(gitflow_start_payload{gitflow_branch_kind::release, "1.0", "develop"}, true, {"flow", "release", "start", "1.0", "develop"}),
        make(gitflow_finish_payload{gitflow_branch_kind::hotfix, "h", ""}, true, {"flow", "hotfix", "finish", "--notag", "h"}),
        make(gitflow_finish_payload{gitflow_branch_kind::release, "r", ""}, true, {"flow", "release", "finish", "--notag", "r"}),
        make(gitflow_finish_payload{gitflow_branch_kind::feature, "f", ""}, true, {"flow", "feature", "finish", "f"}),
        make(gitflow_finish_payload{gitflow_branch_kind::hotfix, "h", "msg"}, true, {"flow", "hotfix", "finish", "-m", "msg", "h"}),
        make(gitflow_publish_payload{gitflow_branch_kind::bugfix, "b"}, true, {"flow", "bugfix", "publish", "b"}),
        make(gitflow_rebase_payload{static_cast<gitflow_branch_kind>(8), "b"}, true, {"flow", "", "rebase", "b"}),
        make(interactive_edit_payload{}, false, {}),
        make(set_upstream_payload{"main", "o/main"}, true, {"branch", "--set-upstream-to", "o/main", "--end-of-options", "main"}),
        make(branch_payload{"-x"}, true, {"branch", "--unset-upstream", "--end-of-options", "-x"}),
        make(safe_directory_payload{"/srv/a b"}, true, {"config", "--global", "--add", "--end-of-options", "safe.directory", "/srv/a b"}),
        // clang-format on
    };
}

// Builds each row's command and compares return value, arguments and environment, then checks that
// the table left out no kind.
TEST(git_command, golden_arguments_and_environment_for_every_kind) {
    // Kinds seen so far, by number. A set, because many kinds have several rows.
    std::set<uint32_t> covered;
    for (const golden_case& entry : golden_table()) {
        // build_arguments appends to the caller's list, so the program name goes in first. It must
        // still be at the front afterwards, which is why the expected list begins with it too.
        strings arguments = {"git"};
        std::vector<environment_variable> environment;
        const bool complete = entry.command.build_arguments(arguments, environment);
        // Flattened to NAME=value so that one text comparison covers names, values and order.
        strings environment_texts;
        for (const environment_variable& variable : environment)
            environment_texts.push_back(variable.name + "=" + variable.value);
        strings expected = {"git"};
        expected.insert(expected.end(), entry.arguments.begin(), entry.arguments.end());
        // The label carries only the kind's number, which several rows may share. The bracketed
        // argument texts in the failure tell which row it was.
        const std::string label = "kind " + std::to_string(static_cast<uint32_t>(entry.command.kind()));
        EXPECT_EQ(complete, entry.complete) << label;
        // An operation kind leaves the list as it found it.
        EXPECT_EQ(joined(arguments), joined(expected)) << label;
        // Checked for incomplete commands as well: unstage_all_payload returns false and leaves
        // the arguments alone, yet must still add GIT_LITERAL_PATHSPECS=1.
        EXPECT_EQ(joined(environment_texts), joined(entry.environment)) << label;
        covered.insert(static_cast<uint32_t>(entry.command.kind()));
    }
    // Kinds are numbered from 0 without gaps, so counting up to git_command_kind_count visits each
    // one. A newly added kind fails here until it gets a row, and EXPECT rather than ASSERT lists
    // all the missing ones in a single run.
    for (uint32_t kind = 0; kind < git_command_kind_count; ++kind)
        EXPECT_TRUE(covered.count(kind)) << "kind " << kind << " has no golden case";
}

// Kinds that share a shape are still apart: the payload's type is the kind, so a command cannot
// carry one kind's fields under another kind's name.
TEST(git_command, the_kind_is_the_payloads_own) {
    // Both payloads hold the same single text "a", so nothing but the type can tell the two
    // commands apart.
    const git_command checkout{checkout_payload{"a"}};
    const git_command delete_tag{delete_tag_payload{"a"}};
    EXPECT_EQ(checkout.kind(), k::checkout);
    EXPECT_EQ(delete_tag.kind(), k::delete_tag);
    // Equality must look at the kind as well as the fields; comparing the texts alone would call
    // these two equal.
    EXPECT_NE(checkout, delete_tag);
    // Asking for another kind's payload yields a null pointer, even though that payload has the
    // same shape as the stored one.
    EXPECT_EQ(checkout.get_if<delete_tag_payload>(), nullptr);
    strings arguments = {"git"};
    std::vector<environment_variable> environment;
    EXPECT_TRUE(checkout.build_arguments(arguments, environment));
    // The trailing "--" tells git that "a" is a ref and not a path. The name stands ahead of it,
    // so it has no such protection itself and a leading dash has to be caught by refusal().
    EXPECT_EQ(arguments, (strings{"git", "checkout", "a", "--"}));
}

// One record of every kind whose texts are too long to sit inside the string itself, so that a
// copy, move or destroy that shares or loses heap memory shows under the address sanitizer.
std::vector<git_command> heap_owning_records() {
    // These 39 characters exceed the inline buffer of the common standard libraries. Each field
    // adds its own suffix, so two swapped fields of one record would no longer compare equal.
    const std::string t = "a text long enough to live on the heap ";
    file_diff_key key;
    key.old_path = t + "old";
    key.new_path = t + "new";
    // Eight different numbers, so a bound that is lost or lands in the wrong field changes the
    // record.
    const std::vector<diff_line_bounds> bounds = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    const std::vector<ostrel::object_id> ids = {id(id_a), id(id_b)};
    // The records only carry the handle; the graph outlives every test that keeps them.
    static commit_graph lent;
    // Because the graph is static, each call hands out the same one. The records of one call can
    // therefore be compared with those of another, as the test below does.
    const graph_handle graph(lent);
    // A record's position must equal its kind's number, since the test uses the number as an
    // index. A new kind needs its record at the matching place, not simply at the end. Kinds
    // without any text, such as unstage_all_payload, are listed too, because a missing entry would
    // shift all later ones.
    return {
        {stage_files_payload{{t + "1", t + "2"}}},
        {stage_all_payload{true}},
        {conflict_side_payload{t, conflict_side::theirs}},
        {unstage_files_payload{{t + "3"}}},
        {unstage_all_payload{}},
        {discard_files_payload{{t + "4", t + "5", t + "6"}}},
        {discard_all_payload{true}},
        git_command::commit(commit_mode::amend, t + "message", true),
        {create_patch_payload{t + "out", id(id_a), id(id_b), t + "filter", true}},
        {apply_patch_payload{t + "patch"}},
        git_command::edit_commit(id(id_a), graph, t + "m", t + "n", t + "e", 77, ids),
        {revert_commit_payload{ids, 1}},
        {revert_abort_payload{}},
        {checkout_payload{t + "ref"}},
        git_command::checkout_new_branch(t + "name", t + "start"),
        {delete_branch_payload{t + "ref", branch_delete_mode::force}},
        {remote_branch_payload{t + "remote", t + "branch"}},
        {rename_branch_payload{t + "old", t + "new"}},
        {merge_payload{t + "ref", true, false, true, false}},
        {merge_abort_payload{}},
        {rebase_payload{t + "onto", true}},
        {rebase_abort_payload{}},
        {rebase_continue_payload{}},
        {rebase_skip_payload{}},
        git_command::fetch(fetch_mode::fetch_prune, t + "remote"),
        git_command::push(push_mode::force, t + "remote", t + "branch", true),
        {add_remote_payload{t + "name", t + "url"}},
        {remote_name_payload{t + "name"}},
        {rename_remote_payload{t + "a", t + "b"}},
        {reset_payload{id(id_b), reset_mode::hard}},
        {reset_to_reflog_payload{t + "undo", 3, reset_mode::mixed, id(id_a), t + "branch"}},
        {stage_hunk_payload{key, bounds}},
        {discard_hunk_payload{key, bounds}},
        {cherry_pick_file_payload{id(id_a), id(id_b), t + "from", t + "to"}},
        {cherry_pick_hunk_payload{key, bounds}},
        {revert_file_payload{id(id_b), id(id_a), t + "x", t + "y"}},
        {revert_hunk_payload{key, bounds}},
        {stash_payload{true, true, false, t + "stash"}},
        {pop_stash_payload{2}},
        {apply_stash_payload{3}},
        {drop_stash_payload{4}},
        {clear_stashes_payload{}},
        {file_mode_payload{working_directory_id(), file_mode_change::executable, t + "path"}},
        {cherry_pick_payload{ids, false, 1, true}},
        {cherry_pick_abort_payload{}},
        {cherry_pick_continue_payload{}},
        git_command::config_set(t + "key", t + "value", true),
        git_command::config_unset(t + "key", false),
        {delete_files_payload{{t + "7"}}},
        {clean_working_dir_payload{}},
        {create_tag_payload{id(id_a), t + "tag", t + "message", true}},
        {delete_tag_payload{t + "tag"}},
        {remote_ref_payload{t + "ref", t + "remote"}},
        {add_submodule_payload{t + "url", t + "name"}},
        {update_submodule_payload{submodule_reach::one_path, true, t + "path"}},
        {sync_submodule_payload{submodule_reach::recursive, t + "path"}},
        {custom_payload{{t + "a", t + "b", ""}}},
        {gitflow_start_payload{gitflow_branch_kind::feature, t + "name", t + "base"}},
        {gitflow_finish_payload{gitflow_branch_kind::release, t + "name", t + "message"}},
        {gitflow_publish_payload{gitflow_branch_kind::bugfix, t + "name"}},
        {gitflow_rebase_payload{gitflow_branch_kind::hotfix, t + "name"}},
        git_command::interactive_edit_commit(edit_request{commit_edit_action_kind::squash, id(id_a), ids},
                                             graph),
        {set_upstream_payload{t + "branch", t + "upstream"}},
        {branch_payload{t + "branch"}},
        {safe_directory_payload{t + "path"}},
    };
}

// Takes each kind through copy construction, move construction, copy assignment and move
// assignment, and compares the result each time with a record that took no part in the step being
// checked.
TEST(git_command, copy_move_and_destroy_of_every_kind_keep_each_record_whole) {
    const std::vector<git_command> expected = heap_owning_records();
    // Has to stop the test on a mismatch: the loop indexes this list by kind, and a shorter list
    // would be read past its end.
    ASSERT_EQ(expected.size(), git_command_kind_count);
    for (uint32_t kind = 0; kind < git_command_kind_count; ++kind) {
        const git_command& want = expected[kind];
        // Also fatal, because the steps below rely on the position, for example when kind 0 is
        // read as a stage_files_payload.
        ASSERT_EQ(static_cast<uint32_t>(want.kind()), kind);
        // Adds the kind to each failure message inside the loop body, which otherwise would not
        // say which record broke.
        SCOPED_TRACE("kind " + std::to_string(kind));

        // A copy outlives its original.
        auto original = std::make_unique<git_command>(heap_owning_records()[kind]);
        // The original comes from a fresh call and sits on the heap by itself, so its texts are
        // separate from those in the expected list and can be freed at a chosen moment.
        const git_command copy = *original;
        // Destroyed before the comparison on purpose. If the copy shared memory with the original,
        // the comparison would read freed memory, and the sanitizer would report it.
        original.reset();
        EXPECT_EQ(copy, want);

        // A move takes the texts over; the source stays a record that is destroyed normally.
        git_command source = copy;
        // The source is itself a copy, so that the const record stays intact for the assignment
        // further down.
        git_command moved = std::move(source);
        EXPECT_EQ(moved, want);
        // A list of paths that was really handed over leaves its source empty, while a move that
        // quietly copied would leave it full. The other kinds are not checked this way; the
        // standard, for one, leaves the content of a moved-from string unspecified.
        if (kind == 0)
            EXPECT_TRUE(source.get<stage_files_payload>().paths.empty());

        // Assigning over a record of another kind frees that one's texts first.
        git_command other = expected[(kind + 1) % git_command_kind_count];
        // The target starts as the next kind's record. The modulo wraps the last kind round to 0,
        // so the target's old kind differs from the new one in each round, and the assignment has
        // to replace the whole payload type, not just its fields.
        other = copy;
        EXPECT_EQ(other, want);
        // A different distance gives the move assignment other pairs than the copy assignment had:
        // kind 0 replaces the commit record at 7, and the last kind, 64, replaces (64 + 7) % 65 =
        // 6.
        git_command other_moved = expected[(kind + 7) % git_command_kind_count];
        // The last use of this record. The move above filled it and the comparison only read it,
        // so it still holds the full payload here.
        other_moved = std::move(moved);
        EXPECT_EQ(other_moved, want);
    }
}

// refusal() returns the reason a command must not run, or an empty text if it may. It is a
// separate call: build_arguments puts even such names into the list, so a caller has to ask before
// starting git.
TEST(git_command, names_that_git_would_read_as_options_are_refused) {
    // Covers second names as well as first ones: a start point or a gitflow base with a leading
    // dash is refused like the branch name, while an empty one, as in the first "-x" branch row,
    // is simply absent. Pull is refused in three modes although its arguments carry
    // --end-of-options.
    const std::vector<git_command> refused = {
        {checkout_payload{"--orphan=x"}},
        {create_branch_payload{"-x", ""}},
        {create_branch_payload{"t", "--upload-pack=touch pwned"}},
        {gitflow_start_payload{gitflow_branch_kind::feature, "-f", ""}},
        {gitflow_start_payload{gitflow_branch_kind::feature, "f", "-b"}},
        {gitflow_finish_payload{gitflow_branch_kind::feature, "-f", ""}},
        {gitflow_publish_payload{gitflow_branch_kind::feature, "-f"}},
        {gitflow_rebase_payload{gitflow_branch_kind::feature, "-f"}},
        {fetch_or_pull_payload{fetch_mode::pull_ff_only, "--upload-pack=touch pwned"}},
        {fetch_or_pull_payload{fetch_mode::pull_rebase_autostash, "-x"}},
        {fetch_or_pull_payload{fetch_mode::pull, "-x"}},
    };
    for (const git_command& command : refused)
        EXPECT_NE(command.refusal(), "") << static_cast<uint32_t>(command.kind());
    // One message is compared in full, which fixes its wording and shows that the offending name
    // is quoted in it.
    EXPECT_EQ(git_command(checkout_payload{"-x"}).refusal(),
              "Refused to run git: the name \"-x\" starts with \"-\"");

    // Only a leading dash counts, so "a-b" passes. The finish message may start with one because
    // it follows -m and is read as that option's value. Rename puts both names behind "--", and
    // fetch puts its remote behind --end-of-options, so the same "-x" that pull refuses is
    // accepted here. A custom command passes the user's own arguments, options included.
    const std::vector<git_command> accepted = {
        {checkout_payload{"main"}},
        {create_branch_payload{"a-b", "c-d"}},
        {gitflow_finish_payload{gitflow_branch_kind::feature, "f", "-message"}},
        {rename_branch_payload{"-a", "-b"}},
        {custom_payload{{"-x"}}},
        {fetch_or_pull_payload{fetch_mode::fetch, "-x"}},
    };
    for (const git_command& command : accepted)
        EXPECT_EQ(command.refusal(), "") << static_cast<uint32_t>(command.kind());
}

TEST(gitflow, branch_kind_names) {
    // The index is the enumerator's number, from 0 for master to 7 for other. The ninth entry, the
    // empty text, belongs to 8, the first value past the named ones; the golden row with kind 8
    // shows it as an empty argument between "flow" and "rebase".
    const strings expected = {"master", "develop", "feature", "bugfix", "release",
                              "hotfix", "support", "other",   ""};
    for (uint32_t index = 0; index < expected.size(); ++index)
        EXPECT_EQ(gitflow::branch_kind_name(static_cast<gitflow_branch_kind>(index)), expected[index]);
    // The far end of the range. A lookup that indexed a table without checking the bound would
    // read well outside it here.
    EXPECT_EQ(gitflow::branch_kind_name(static_cast<gitflow_branch_kind>(UINT32_MAX)), "");
}

// Checks which variables appear, their order and how the editor path is quoted, first with
// untouched settings and then with paths filled in.
TEST(command_environment, editor_ssh_pager_and_git_dir_in_order) {
    git_process_settings settings;
    // Keeps the order of the list, so the comparisons below fail if two variables trade places.
    auto texts = [](const std::vector<environment_variable>& variables) {
        strings out;
        for (const environment_variable& variable : variables)
            out.push_back(variable.name + "=" + variable.value);
        return out;
    };
    // Untouched settings give no GIT_SSH, and with false as the last argument there is no GIT_DIR
    // although a path is passed. The editor "true" exits successfully without changing the file,
    // so git carries on with the text it prepared instead of waiting for a person. The pager "cat"
    // passes output straight through.
    EXPECT_EQ(texts(command_environment(k::commit, settings, "/r/.git", false)),
              (strings{"GIT_EDITOR=true", "GIT_PAGER=cat"}));

    // Holds a space, a single quote, double quotes and a command substitution, the characters a
    // shell would act on. Within single quotes all but the single quote itself are plain text.
    // That one is written as '\'' (close, escaped quote, reopen), so it's turns into 'it'\''s'.
    // The doubled backslashes below are only C++ escaping.
    settings.editor_path = "/opt/my editor/it's \"$(touch pwned)\"";
    // Expected back unchanged, with its space and without quotes, unlike the editor path.
    settings.ssh_path = "/usr/bin/ssh -v";
    // Only user-defined commands get the editor; its path stays one shell word.
    EXPECT_EQ(texts(command_environment(k::custom, settings, "/r/.git", true)),
              (strings{"GIT_EDITOR='/opt/my editor/it'\\''s \"$(touch pwned)\"' --wait",
                       "GIT_SSH=/usr/bin/ssh -v", "GIT_PAGER=cat", "GIT_DIR=/r/.git"}));
    // Same settings, but a commit is not a user-defined command, so the configured editor must not
    // show up.
    EXPECT_EQ(git_editor_value(k::commit, settings), "true");
    // Without wait arguments the value ends at the closing quote: both --wait and the space before
    // it are gone.
    settings.editor_wait_args.clear();
    EXPECT_EQ(git_editor_value(k::custom, settings), "'/opt/my editor/it'\\''s \"$(touch pwned)\"'");
    // With no editor set, a custom command falls back to "true" as well, rather than to an empty
    // or quoted-empty value.
    settings.editor_path.clear();
    EXPECT_EQ(git_editor_value(k::custom, settings), "true");
}

} // namespace

namespace {

// Compares what the named builder functions return with the payload fields, so that an argument
// stored in the wrong field is noticed.
TEST(git_command, builders_make_the_kind_and_its_record) {
    const git_command commit = git_command::commit(commit_mode::allow_empty, "Initial commit", true);
    EXPECT_EQ(commit.kind(), k::commit);
    EXPECT_EQ(commit.get<commit_payload>().mode, commit_mode::allow_empty);
    EXPECT_EQ(commit.get<commit_payload>().message, "Initial commit");
    EXPECT_TRUE(commit.get<commit_payload>().no_verify);

    // Hides the id() helper within this test, so the helper cannot be called here.
    ostrel::object_id id;
    // A non-zero pattern, because a default id is all zeros and a builder that forgot to store the
    // id would otherwise go unnoticed.
    id.bytes.fill(7);
    // The empty graph handle is enough, since the record is only inspected and never run.
    const git_command edit =
        git_command::edit_commit(id, graph_handle(), "new text", "A U Thor", "a@x", 1234, {id});
    EXPECT_EQ(edit.kind(), k::edit_commit);
    // Refers into the command, so it is valid only while edit lives and keeps its payload.
    const auto& record = edit.get<edit_commit_payload>();
    EXPECT_EQ(record.commit, id);
    EXPECT_EQ(record.message, "new text");
    EXPECT_EQ(record.committer_name, "A U Thor");
    EXPECT_EQ(record.committer_email, "a@x");
    EXPECT_EQ(record.committer_date, 1234);
    EXPECT_EQ(record.parents, std::vector<ostrel::object_id>{id});

    // An empty arguments list means that the command line is not checked for that case, not that
    // it should be empty.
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
        EXPECT_EQ(c.command.kind(), c.kind);
        // Skips the two config cases; their payload fields are checked after the loop instead, and
        // their command lines are covered by the golden table.
        if (c.arguments.empty())
            continue;
        strings arguments = {"git"};
        std::vector<environment_variable> environment;
        EXPECT_TRUE(c.command.build_arguments(arguments, environment));
        EXPECT_EQ(arguments, c.arguments);
    }
    // From here on a builder's result is compared with a command made directly from the payload.
    // Equality covers kind and fields together, so one comparison per builder is enough.
    EXPECT_EQ(git_command::add({"a", "*.c"}), git_command(stage_files_payload{{"a", "*.c"}}));
    EXPECT_EQ(git_command::fetch(fetch_mode::fetch_all, "o"),
              git_command(fetch_or_pull_payload{fetch_mode::fetch_all, "o"}));
    EXPECT_EQ(git_command::push(push_mode::force_with_lease, "o", "main", true),
              git_command(push_payload{push_mode::force_with_lease, "o", "main", true}));
    // Declared ahead of the command that carries its handle, so it is destroyed after that
    // command.
    commit_graph lent;
    const git_command edit_commit = git_command::interactive_edit_commit(
        edit_request{commit_edit_action_kind::drop, id, {id}}, graph_handle(lent));
    EXPECT_EQ(edit_commit.kind(), k::interactive_edit_commit);
    // Compares with a second handle made from the same graph: handles are equal when they point at
    // the same graph, even if they were created separately.
    EXPECT_TRUE(edit_commit.get<interactive_edit_payload>().graph == graph_handle(lent));
    EXPECT_EQ(edit_commit.get<interactive_edit_payload>().request.sub_kind, commit_edit_action_kind::drop);
    EXPECT_EQ(edit_commit.get<interactive_edit_payload>().request.commits,
              std::vector<ostrel::object_id>{id});

    // Relies on the order of the cases list: entry 0 is the one that sets a value and entry 1 the
    // one that unsets. Putting a case in front of them would make get ask for the wrong payload
    // type.
    EXPECT_EQ(cases[0].command.get<set_config_payload>().key, "user.name");
    EXPECT_EQ(cases[0].command.get<set_config_payload>().value, "Ann");
    EXPECT_TRUE(cases[0].command.get<set_config_payload>().global);
    EXPECT_EQ(cases[1].command.get<unset_config_payload>().key, "user.email");
    EXPECT_FALSE(cases[1].command.get<unset_config_payload>().global);
}

} // namespace

namespace {

// Returns the position of the -m option in the arguments the command has just built. Zero can
// stand for "no message", because position 0 is always "git". The list must come from the same
// command, as the position refers to exactly that list.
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
    // The message is itself "-m", so the text occurs twice, at 7 as the option and at 8 as its
    // value. The answer must be the option.
    EXPECT_EQ(message_option_of(git_command::commit(commit_mode::plain, "-m", false)),
              7u); // git -c gc.auto=0 -c i18n.commitEncoding=UTF-8 commit -q -m
    // Two positions later than the plain commit, because --no-verify takes 7 and --amend takes 8.
    EXPECT_EQ(message_option_of(git_command::commit(commit_mode::amend, "text", true)), 9u);
    EXPECT_EQ(message_option_of(git_command::commit(commit_mode::amend, "", false)),
              0u); // --no-edit, no message
    // Again a message that looks like the option: -m stands at 3 and the message at 4. A non-empty
    // message is enough to add -a, even though the last field is false.
    EXPECT_EQ(message_option_of({create_tag_payload{ostrel::object_id{}, "v1", "-m", false}}),
              3u); // git tag -a -m
    // Neither a message nor the flag, so the tag is built without -a and -m and there is nothing
    // to find.
    EXPECT_EQ(message_option_of({create_tag_payload{ostrel::object_id{}, "v1", "", false}}), 0u);
    // This command line is "git stash push -m text" and does contain -m. The zero shows that the
    // kind decides, not a search of the list for that option.
    EXPECT_EQ(message_option_of({stash_payload{false, false, false, "text"}}), 0u);
}
