// Each command kind as git's arguments. User and repository text never stands where git still
// parses options: paths follow "--", names of branch and remote commands follow "--", and the
// positional text of commands that accept it follows "--end-of-options", with every option
// moved ahead of it.
#include "corvane/operations/commands/git_command.h"

#include "corvane/operations/commands/gitflow.h"
#include "ostrel/refs/refs.h"

#include <algorithm>
#include <string_view>

namespace {

using arguments_list = std::vector<std::string>;

void add_paths(arguments_list& arguments, const std::vector<std::string>& paths) {
    arguments.insert(arguments.end(), paths.begin(), paths.end());
}

void add_ids(arguments_list& arguments, const std::vector<ostrel::object_id>& ids) {
    for (const ostrel::object_id& id : ids)
        arguments.push_back(ostrel::to_hex(id));
}

// "--soft", "--mixed" or "--hard"; nothing for other modes.
void add_reset_mode(arguments_list& arguments, int32_t mode) {
    static constexpr const char* modes[] = {"--soft", "--mixed", "--hard"};
    if (mode >= 0 && mode <= 2)
        arguments.emplace_back(modes[mode]);
}

std::string selector(const char* name, int32_t index) {
    return std::string(name) + "@{" + std::to_string(index) + "}";
}

std::string short_ref_name(const std::string& full_name) {
    return std::string(ostrel::parse_ref(substring(full_name)).name.view());
}

void add_fetch_or_pull(arguments_list& arguments, const fetch_or_pull_payload& payload) {
    add_no_auto_gc(arguments);
    static constexpr std::string_view modes[][3] = {
        {"fetch"},
        {"fetch", "--tags"},
        {"fetch", "--prune"},
        {"fetch", "--all"},
        {"fetch", "--all", "--tags"},
        {"fetch", "--all", "--prune"},
        {"pull"},
        {"pull", "--ff-only"},
        {"pull", "--rebase"},
        {"pull", "--rebase", "--autostash"},
    };
    const bool known = payload.mode >= 0 && payload.mode <= 9;
    if (known)
        for (std::string_view word : modes[payload.mode])
            if (!word.empty())
                arguments.emplace_back(word);
    arguments.emplace_back("--progress");
    const bool names_remote = known && payload.mode != 3 && payload.mode != 4 && payload.mode != 5;
    if (names_remote && !payload.remote.empty()) {
        arguments.emplace_back("--end-of-options");
        arguments.push_back(payload.remote);
    }
}

void add_push(arguments_list& arguments, const push_payload& payload) {
    arguments.emplace_back("push");
    static constexpr const char* modes[] = {nullptr, "--force", "--force-with-lease", "--no-verify"};
    if (payload.mode >= 1 && payload.mode <= 3)
        arguments.emplace_back(modes[payload.mode]);
    arguments.emplace_back("--progress");
    if (payload.remote.empty() || payload.refspec.empty())
        return;
    if (payload.set_upstream)
        arguments.emplace_back("--set-upstream");
    arguments.emplace_back("--end-of-options");
    arguments.push_back(payload.remote);
    arguments.push_back(payload.refspec);
}

void add_commit(arguments_list& arguments, const commit_payload& payload) {
    add_no_auto_gc(arguments);
    arguments.emplace_back("commit");
    arguments.emplace_back("-q");
    if (payload.no_verify)
        arguments.emplace_back("--no-verify");
    if (payload.mode == 2)
        arguments.emplace_back("--allow-empty");
    if (payload.mode == 1) {
        arguments.emplace_back("--amend");
        if (payload.message.empty()) {
            arguments.emplace_back("--no-edit");
            return;
        }
    }
    if (payload.mode < 0 || payload.mode > 2)
        return;
    arguments.emplace_back("-m");
    arguments.push_back(payload.message);
}

// "push -m" takes the next argument as the message whatever it looks like, where "save" would
// read a message such as "-m2" as an option; so a message always goes with "push".
void add_stash(arguments_list& arguments, const stash_payload& payload) {
    arguments.emplace_back("stash");
    const bool push = payload.include_untracked || payload.keep_index || !payload.message.empty();
    arguments.emplace_back(push ? "push" : "save");
    if (payload.include_untracked)
        arguments.emplace_back("--include-untracked");
    if (payload.keep_index)
        arguments.emplace_back("--keep-index");
    if (payload.staged)
        arguments.emplace_back("--staged");
    if (!payload.message.empty()) {
        arguments.emplace_back("-m");
        arguments.push_back(payload.message);
    }
}

void add_file_mode(arguments_list& arguments, const file_mode_payload& payload) {
    arguments.emplace_back("update-index");
    arguments.emplace_back("--cacheinfo");
    arguments.emplace_back(payload.mode == 2 ? "0120000" : payload.mode == 4 ? "0100755" : "0100644");
    arguments.push_back(ostrel::to_hex(payload.id));
    // "--cacheinfo" takes the path literally, not as a pathspec: an escape would become part of it.
    arguments.push_back(payload.path);
}

void add_cherry_pick(arguments_list& arguments, const cherry_pick_payload& payload) {
    arguments.emplace_back("cherry-pick");
    add_ids(arguments, payload.commits);
    if (payload.commit == 0)
        arguments.emplace_back("--no-commit");
    if (payload.record_origin)
        arguments.emplace_back("-x");
    if (payload.parent >= 1) {
        arguments.emplace_back("-m");
        arguments.push_back(std::to_string(payload.parent));
    }
}

void add_create_tag(arguments_list& arguments, const create_tag_payload& payload) {
    arguments.emplace_back("tag");
    if (!payload.message.empty() || payload.annotated) {
        arguments.emplace_back("-a");
        arguments.emplace_back("-m");
        arguments.push_back(payload.message);
    }
    arguments.emplace_back("--end-of-options");
    arguments.push_back(payload.name);
    arguments.push_back(ostrel::to_hex(payload.target));
}

void add_submodule_update(arguments_list& arguments, const update_submodule_payload& payload) {
    arguments.emplace_back("submodule");
    if (payload.mode != 0 && payload.mode != 1)
        return;
    arguments.emplace_back("update");
    if (payload.init)
        arguments.emplace_back("--init");
    if (payload.mode == 1) {
        arguments.emplace_back("--recursive");
        return;
    }
    arguments.emplace_back("--");
    arguments.push_back(payload.path);
}

void add_submodule_sync(arguments_list& arguments, const sync_submodule_payload& payload) {
    arguments.emplace_back("submodule");
    if (payload.mode == 1) {
        arguments.emplace_back("sync");
        arguments.emplace_back("--recursive");
    } else if (payload.mode == 0) {
        arguments.emplace_back("sync");
        arguments.emplace_back("--");
        arguments.push_back(payload.path);
    }
}

void add_gitflow(arguments_list& arguments, uint32_t kind, const char* action) {
    arguments.emplace_back("flow");
    arguments.emplace_back(gitflow::branch_kind_name(kind));
    arguments.emplace_back(action);
}

void add_gitflow_finish(arguments_list& arguments, const gitflow_finish_payload& payload) {
    add_gitflow(arguments, payload.kind, "finish");
    if (!payload.message.empty()) {
        arguments.emplace_back("-m");
        arguments.push_back(payload.message);
    } else if (payload.kind == 4 || payload.kind == 5) {
        arguments.emplace_back("--notag");
    }
    arguments.push_back(payload.name);
}

bool starts_with_dash(const std::string& text) {
    return !text.empty() && text[0] == '-';
}

} // namespace

bool safe_directory_payload::operator==(const safe_directory_payload& other) const {
    if (path != other.path)
        return false;
    if (!rerun || !other.rerun)
        return !rerun && !other.rerun;
    return *rerun == *other.rerun;
}

void add_no_auto_gc(std::vector<std::string>& arguments) {
    arguments.emplace_back("-c");
    arguments.emplace_back("gc.auto=0");
}

bool reads_literal_paths(git_command_kind kind) {
    switch (kind) {
    case git_command_kind::stage_files:
    case git_command_kind::checkout_conflict_side:
    case git_command_kind::unstage_files:
    case git_command_kind::unstage_all:
    case git_command_kind::discard_files:
    case git_command_kind::delete_files:
        return true;
    default:
        return false;
    }
}

size_t git_command::message_option(const std::vector<std::string>& arguments) const {
    if (kind != git_command_kind::commit && kind != git_command_kind::create_tag)
        return 0;
    // Every word before the message is one of the kind's own options: the first "-m" is the option.
    const auto found = std::find(arguments.begin(), arguments.end(), "-m");
    if (found == arguments.end() || found + 1 == arguments.end())
        return 0;
    return static_cast<size_t>(found - arguments.begin());
}

std::string git_command::refusal() const {
    // checkout reads neither "--end-of-options" nor "--" before a branch name the way these
    // commands need, git flow is a script with its own option parsing, and pull hands its
    // repository to fetch without the "--end-of-options" it was given: such names are refused.
    std::string named;
    switch (kind) {
    case git_command_kind::fetch_or_pull: {
        const fetch_or_pull_payload& payload = get<fetch_or_pull_payload>();
        if (payload.mode >= 6 && payload.mode <= 9)
            named = payload.remote;
        break;
    }
    case git_command_kind::checkout:
        named = get<ref_payload>().ref;
        break;
    case git_command_kind::create_branch: {
        const create_branch_payload& payload = get<create_branch_payload>();
        named = starts_with_dash(payload.name) ? payload.name : payload.start_point;
        break;
    }
    case git_command_kind::gitflow_start: {
        const gitflow_start_payload& payload = get<gitflow_start_payload>();
        named = starts_with_dash(payload.name) ? payload.name : payload.base;
        break;
    }
    case git_command_kind::gitflow_finish:
        named = get<gitflow_finish_payload>().name;
        break;
    case git_command_kind::gitflow_publish:
    case git_command_kind::gitflow_rebase:
        named = get<gitflow_branch_payload>().name;
        break;
    case git_command_kind::stash: {
        // git stash reads its message only from its command line and stores it in the stash's
        // commit and reflog: no file can stand in, and Linux starts no program with a longer
        // argument. Said plainly here rather than as the system's "Argument list too long".
        const size_t length = get<stash_payload>().message.size();
        if (length <= longest_stash_message)
            return {};
        return "The stash message is too long: git takes it as one command-line argument, which can hold "
               "at most " +
               std::to_string(longest_stash_message) + " bytes, and this one has " + std::to_string(length) +
               ". Shorten the message or commit the changes instead.";
    }
    default:
        return {};
    }
    if (!starts_with_dash(named))
        return {};
    return "Refused to run git: the name \"" + named + "\" starts with \"-\"";
}

bool git_command::splits_paths() const {
    switch (kind) {
    case git_command_kind::stage_files:
    case git_command_kind::unstage_files:
    case git_command_kind::unstage_all:
    case git_command_kind::discard_files:
    case git_command_kind::delete_files:
    case git_command_kind::custom: // the user's own list, split as written
        return true;
    default:
        return false;
    }
}

bool git_command::build_arguments(std::vector<std::string>& arguments,
                                  std::vector<environment_variable>& environment) const {
    using k = git_command_kind;
    if (reads_literal_paths(kind))
        environment.emplace_back("GIT_LITERAL_PATHSPECS", "1");
    switch (kind) {
    case k::stage_files:
        arguments.insert(arguments.end(), {"add", "--"});
        add_paths(arguments, get<path_list_payload>().paths);
        return true;
    case k::stage_all:
        arguments.insert(arguments.end(), {"add", get<stage_all_payload>().tracked_only ? "-u" : "-A"});
        return true;
    case k::checkout_conflict_side: {
        const conflict_side_payload& payload = get<conflict_side_payload>();
        arguments.emplace_back("checkout");
        if (payload.side == 0)
            arguments.emplace_back("--ours");
        else if (payload.side == 1)
            arguments.emplace_back("--theirs");
        arguments.emplace_back("--");
        arguments.push_back(payload.path);
        return true;
    }
    case k::unstage_files:
        arguments.insert(arguments.end(), {"reset", "-q", "--"});
        add_paths(arguments, get<path_list_payload>().paths);
        return true;
    case k::unstage_all:
        return false;
    case k::discard_files:
        arguments.insert(arguments.end(), {"checkout", "--"});
        add_paths(arguments, get<path_list_payload>().paths);
        return true;
    case k::discard_all:
        arguments.emplace_back("checkout");
        if (get<discard_all_payload>().force)
            arguments.emplace_back("--force");
        arguments.insert(arguments.end(), {"--", "."});
        return true;
    case k::commit:
        add_commit(arguments, get<commit_payload>());
        return true;
    case k::create_patch:
    case k::edit_commit:
        return false;
    case k::apply_patch:
        arguments.insert(arguments.end(), {"apply", "--", get<apply_patch_payload>().patch_file});
        return true;
    case k::revert_commit: {
        const revert_commit_payload& payload = get<revert_commit_payload>();
        arguments.insert(arguments.end(), {"revert", "--no-commit"});
        if (payload.parent > 0)
            arguments.insert(arguments.end(), {"-m", std::to_string(payload.parent)});
        add_ids(arguments, payload.commits);
        return true;
    }
    case k::revert_abort:
        arguments.insert(arguments.end(), {"revert", "--abort"});
        return true;
    case k::checkout:
        // The "--" keeps git from taking a ref that no longer exists for a path and discarding
        // that file's changes: git then refuses with "invalid reference".
        arguments.insert(arguments.end(), {"checkout", get<ref_payload>().ref, "--"});
        return true;
    case k::create_branch: {
        const create_branch_payload& payload = get<create_branch_payload>();
        arguments.insert(arguments.end(), {"checkout", "-b", payload.name});
        if (!payload.start_point.empty())
            arguments.push_back(payload.start_point);
        return true;
    }
    case k::delete_branch: {
        const delete_branch_payload& payload = get<delete_branch_payload>();
        arguments.emplace_back("branch");
        if (ostrel::parse_ref(substring(payload.ref)).kind == ostrel::ref_kind::remote_branch)
            arguments.emplace_back("-r");
        if (payload.force == 1)
            arguments.emplace_back("-D");
        else if (payload.force == 0)
            arguments.emplace_back("-d");
        arguments.insert(arguments.end(), {"--", short_ref_name(payload.ref)});
        return true;
    }
    case k::delete_remote_branch: {
        const remote_branch_payload& payload = get<remote_branch_payload>();
        arguments.insert(arguments.end(), {"push", "--delete", "--", payload.remote, payload.branch});
        environment.emplace_back("GIT_TERMINAL_PROMPT", "0");
        return true;
    }
    case k::rename_branch: {
        const rename_payload& payload = get<rename_payload>();
        arguments.insert(arguments.end(), {"branch", "-m", "--", payload.old_name, payload.new_name});
        return true;
    }
    case k::merge_branch: {
        const merge_payload& payload = get<merge_payload>();
        add_no_auto_gc(arguments);
        arguments.emplace_back("merge");
        if (payload.no_commit)
            arguments.emplace_back("--no-commit");
        if (payload.no_fast_forward)
            arguments.emplace_back("--no-ff");
        if (payload.squash)
            arguments.emplace_back("--squash");
        if (payload.allow_unrelated_histories)
            arguments.emplace_back("--allow-unrelated-histories");
        arguments.insert(arguments.end(), {"--end-of-options", payload.ref});
        return true;
    }
    case k::merge_abort:
        add_no_auto_gc(arguments);
        arguments.insert(arguments.end(), {"merge", "--abort"});
        return true;
    case k::rebase_branch: {
        const rebase_payload& payload = get<rebase_payload>();
        add_no_auto_gc(arguments);
        arguments.emplace_back("rebase");
        if (payload.autostash)
            arguments.emplace_back("--autostash");
        arguments.insert(arguments.end(), {"--end-of-options", payload.onto});
        return true;
    }
    case k::rebase_abort:
    case k::rebase_continue:
    case k::rebase_skip:
        add_no_auto_gc(arguments);
        arguments.insert(arguments.end(), {"rebase", kind == k::rebase_abort      ? "--abort"
                                                     : kind == k::rebase_continue ? "--continue"
                                                                                  : "--skip"});
        return true;
    case k::fetch_or_pull:
        add_fetch_or_pull(arguments, get<fetch_or_pull_payload>());
        environment.emplace_back("GIT_TERMINAL_PROMPT", "0");
        return true;
    case k::push:
        add_push(arguments, get<push_payload>());
        environment.emplace_back("GIT_TERMINAL_PROMPT", "0");
        return true;
    case k::add_remote: {
        const add_remote_payload& payload = get<add_remote_payload>();
        arguments.insert(arguments.end(), {"remote", "add", "--", payload.name, payload.url});
        return true;
    }
    case k::delete_remote:
        arguments.insert(arguments.end(), {"remote", "remove", "--", get<remote_name_payload>().name});
        return true;
    case k::rename_remote: {
        const rename_payload& payload = get<rename_payload>();
        arguments.insert(arguments.end(), {"remote", "rename", "--", payload.old_name, payload.new_name});
        return true;
    }
    case k::reset: {
        const reset_payload& payload = get<reset_payload>();
        arguments.emplace_back("reset");
        add_reset_mode(arguments, payload.mode);
        arguments.push_back(ostrel::to_hex(payload.commit));
        return true;
    }
    case k::reset_to_reflog: {
        const reset_to_reflog_payload& payload = get<reset_to_reflog_payload>();
        if (!payload.branch.empty()) {
            arguments.insert(arguments.end(), {"checkout", payload.branch, "--"});
        } else {
            arguments.emplace_back("reset");
            add_reset_mode(arguments, payload.mode);
            arguments.push_back(ostrel::object_id_is_zero(payload.commit) ? selector("HEAD", payload.index)
                                                                          : ostrel::to_hex(payload.commit));
        }
        if (!payload.reflog_action.empty())
            environment.emplace_back("GIT_REFLOG_ACTION", payload.reflog_action);
        return true;
    }
    case k::stage_hunk:
    case k::discard_hunk:
    case k::cherry_pick_file:
    case k::cherry_pick_hunk:
    case k::revert_file:
    case k::revert_hunk:
        return false;
    case k::stash:
        add_stash(arguments, get<stash_payload>());
        return true;
    case k::pop_stash:
        arguments.insert(arguments.end(),
                         {"stash", "pop", selector("stash", get<stash_index_payload>().index)});
        return true;
    case k::apply_stash:
        arguments.insert(arguments.end(),
                         {"stash", "apply", selector("stash", get<stash_index_payload>().index)});
        return true;
    case k::drop_stash:
        arguments.insert(arguments.end(),
                         {"stash", "drop", "-q", selector("stash", get<stash_index_payload>().index)});
        return true;
    case k::clear_stashes:
        arguments.insert(arguments.end(), {"stash", "clear"});
        return true;
    case k::update_file_mode:
        if (is_working_directory_id(get<file_mode_payload>().id))
            return false;
        add_file_mode(arguments, get<file_mode_payload>());
        return true;
    case k::cherry_pick:
        add_cherry_pick(arguments, get<cherry_pick_payload>());
        return true;
    case k::cherry_pick_abort:
        arguments.insert(arguments.end(), {"cherry-pick", "--abort"});
        return true;
    case k::cherry_pick_continue:
        arguments.insert(arguments.end(), {"cherry-pick", "--continue"});
        return true;
    case k::set_config: {
        const set_config_payload& payload = get<set_config_payload>();
        arguments.emplace_back("config");
        if (payload.global)
            arguments.emplace_back("--global");
        arguments.insert(arguments.end(), {"--end-of-options", payload.key, payload.value});
        return true;
    }
    case k::unset_config: {
        const unset_config_payload& payload = get<unset_config_payload>();
        arguments.insert(arguments.end(), {"config", "--unset"});
        if (payload.global)
            arguments.emplace_back("--global");
        arguments.insert(arguments.end(), {"--end-of-options", payload.key});
        return true;
    }
    case k::delete_files:
        arguments.insert(arguments.end(), {"clean", "-qf", "--"});
        add_paths(arguments, get<path_list_payload>().paths);
        return true;
    case k::clean_working_dir:
        arguments.insert(arguments.end(), {"clean", "-fd"});
        return true;
    case k::create_tag:
        add_create_tag(arguments, get<create_tag_payload>());
        return true;
    case k::delete_tag:
        arguments.insert(arguments.end(),
                         {"tag", "-d", "--end-of-options", short_ref_name(get<ref_payload>().ref)});
        return true;
    case k::delete_remote_ref: {
        const remote_ref_payload& payload = get<remote_ref_payload>();
        // A tag or branch goes by its full name, which the remote uses too: the short name of a tag
        // is ambiguous on a remote that also has a branch of that name, and git then deletes neither.
        const ostrel::ref_kind ref_kind = ostrel::parse_ref(substring(payload.ref)).kind;
        const bool full = ref_kind == ostrel::ref_kind::tag || ref_kind == ostrel::ref_kind::local_branch;
        arguments.insert(arguments.end(), {"push", "--delete", "--end-of-options", payload.remote,
                                           full ? payload.ref : short_ref_name(payload.ref)});
        return true;
    }
    case k::add_submodule: {
        const add_submodule_payload& payload = get<add_submodule_payload>();
        arguments.insert(arguments.end(), {"submodule", "add"});
        if (!payload.name.empty())
            arguments.insert(arguments.end(), {"--name", payload.name});
        arguments.insert(arguments.end(), {"--", payload.url});
        return true;
    }
    case k::update_submodule:
        add_submodule_update(arguments, get<update_submodule_payload>());
        return true;
    case k::sync_submodule:
        add_submodule_sync(arguments, get<sync_submodule_payload>());
        return true;
    case k::custom: {
        const std::vector<std::string>& own = get<custom_payload>().arguments;
        arguments.insert(arguments.end(), own.begin(), own.end());
        return true;
    }
    case k::gitflow_start: {
        const gitflow_start_payload& payload = get<gitflow_start_payload>();
        add_gitflow(arguments, payload.kind, "start");
        arguments.push_back(payload.name);
        if (!payload.base.empty())
            arguments.push_back(payload.base);
        return true;
    }
    case k::gitflow_finish:
        add_gitflow_finish(arguments, get<gitflow_finish_payload>());
        return true;
    case k::gitflow_publish:
    case k::gitflow_rebase: {
        const gitflow_branch_payload& payload = get<gitflow_branch_payload>();
        add_gitflow(arguments, payload.kind, kind == k::gitflow_publish ? "publish" : "rebase");
        arguments.push_back(payload.name);
        return true;
    }
    case k::interactive_edit_commit:
        return false;
    case k::set_upstream: {
        const set_upstream_payload& payload = get<set_upstream_payload>();
        arguments.insert(arguments.end(), {"branch", "--set-upstream-to", payload.upstream,
                                           "--end-of-options", payload.branch});
        return true;
    }
    case k::unset_upstream:
        arguments.insert(arguments.end(),
                         {"branch", "--unset-upstream", "--end-of-options", get<branch_payload>().branch});
        return true;
    case k::add_safe_directory:
        arguments.insert(arguments.end(), {"config", "--global", "--add", "--end-of-options",
                                           "safe.directory", get<safe_directory_payload>().path});
        return true;
    }
    return true; // a kind above 64: a bare "git" run, which fails as git does
}
