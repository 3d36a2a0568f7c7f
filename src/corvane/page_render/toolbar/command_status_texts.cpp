// The status line's texts from the page model and the command history.
#include "corvane/page_render/toolbar/command_status_texts.h"

#include "core/text/line_iterator.h"
#include "corvane/browse/model/browse_page.h"
#include "corvane/commands/browse_page/page_queries.h"

#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

namespace {

bool contains(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
}

bool begins_with(substring line, std::string_view prefix) {
    return static_cast<size_t>(line.end - line.begin) >= prefix.size() &&
           std::string_view(line.begin, prefix.size()) == prefix;
}

bool is_full_hex_id(const std::string& ref) {
    if (ref.size() != 40)
        return false;
    for (char c : ref)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

// The text from the first line that is not transfer chatter to the end; empty when all of it is.
std::string fetch_failure_lines(const std::string& output) {
    bool after_from = false;
    for (line_iterator lines{substring(output)}; !lines.done(); lines.advance()) {
        const substring line = lines.line();
        if (begins_with(line, "remote:") || begins_with(line, "Receiving ") ||
            begins_with(line, "Resolving "))
            continue;
        if (begins_with(line, "From ")) {
            after_from = true;
            continue;
        }
        if (after_from && begins_with(line, " "))
            continue;
        return std::string(line.begin, output.data() + output.size());
    }
    return {};
}

std::string general_failure_summary(const std::string& output) {
    static constexpr std::string_view conflict =
        "Automatic merge failed; fix conflicts and then commit the result";
    static constexpr std::string_view unstaged =
        "Cannot rebase: You have unstaged changes. Please commit or stash them";
    if (contains(output, conflict))
        return std::string(conflict);
    if (contains(output, unstaged))
        return std::string(unstaged);
    return output;
}

// What each running git command is doing: one overload per payload type or group of them, so
// that a command without its text does not compile.
struct command_activity_texts {
    std::string operator()(const commit_payload&) const { return "Running git commit"; }
    std::string operator()(const checkout_payload& payload) const {
        return "Checking out " + (is_full_hex_id(payload.ref) ? payload.ref.substr(0, 8) : payload.ref);
    }
    std::string operator()(const remote_branch_payload&) const { return "Deleting branch on remote"; }
    std::string operator()(const merge_payload&) const { return "Merging"; }
    std::string operator()(const rebase_payload&) const { return "Rebasing"; }
    std::string operator()(const fetch_or_pull_payload& fetch) const {
        switch (reach_of(fetch.mode)) {
        case fetch_mode_reach::pull:
            return fetch.remote.empty() ? "Pulling" : "Pulling from " + fetch.remote;
        case fetch_mode_reach::all_remotes:
            return "Fetching from all remotes";
        case fetch_mode_reach::one_remote:
            return fetch.remote.empty() ? "Fetching" : "Fetching from " + fetch.remote;
        case fetch_mode_reach::unknown:
            break;
        }
        return "Running command";
    }
    std::string operator()(const push_payload& push) const {
        std::string text = "Pushing";
        if (!push.refspec.empty())
            text += " " + push.refspec;
        if (!push.remote.empty())
            text += " to " + push.remote;
        return text;
    }
    std::string operator()(const stash_payload&) const { return "Running git stash"; }
    std::string operator()(const pop_stash_payload&) const { return "Running git stash pop"; }
    template <class payload_type>
    requires git_command_payload_among<
        payload_type, stage_files_payload, stage_all_payload, conflict_side_payload, unstage_files_payload,
        unstage_all_payload, discard_files_payload, discard_all_payload, create_patch_payload,
        apply_patch_payload, edit_commit_payload, revert_commit_payload, revert_abort_payload,
        create_branch_payload, delete_branch_payload, rename_branch_payload, merge_abort_payload,
        rebase_abort_payload, rebase_continue_payload, rebase_skip_payload, add_remote_payload,
        remote_name_payload, rename_remote_payload, reset_payload, reset_to_reflog_payload,
        stage_hunk_payload, discard_hunk_payload, cherry_pick_file_payload, cherry_pick_hunk_payload,
        revert_file_payload, revert_hunk_payload, apply_stash_payload, drop_stash_payload,
        clear_stashes_payload, file_mode_payload, cherry_pick_payload, cherry_pick_abort_payload,
        cherry_pick_continue_payload, set_config_payload, unset_config_payload, delete_files_payload,
        clean_working_dir_payload, create_tag_payload, delete_tag_payload, remote_ref_payload,
        add_submodule_payload, update_submodule_payload, sync_submodule_payload, custom_payload,
        gitflow_start_payload, gitflow_finish_payload, gitflow_publish_payload, gitflow_rebase_payload,
        interactive_edit_payload, set_upstream_payload, branch_payload, safe_directory_payload>
        std::string operator()(const payload_type&) const {
        return "Running command";
    }
};

// The failure a command's output tells of in the command's own terms, or nothing when the general
// summary says it: one overload per payload type or group of them.
struct command_failure_texts {
    const std::string& output;

    std::optional<std::string> operator()(const fetch_or_pull_payload& payload) const {
        if (contains(output, "There is no tracking information for the current branch.\n"
                             "Please specify which branch you want to merge with."))
            return "There is no tracking information for the current branch, so nothing was merged";
        if (payload.mode == fetch_mode::pull_ff_only &&
            contains(output, "Not possible to fast-forward, aborting"))
            return std::string();
        std::string rest = fetch_failure_lines(output);
        if (!rest.empty())
            return rest;
        return std::nullopt;
    }
    std::optional<std::string> operator()(const stash_payload&) const {
        if (contains(output, "error: unknown option"))
            return "Unsupported flag: update Git to use this feature";
        return std::nullopt;
    }
    template <class payload_type>
    requires git_command_payload_among<payload_type, gitflow_start_payload, gitflow_finish_payload,
                                       gitflow_rebase_payload>
        std::optional<std::string>
    operator()(const payload_type&) const {
        if (contains(output, "git: 'flow' is not a git command"))
            return "Git Flow is not installed.\nInstall it manually, or switch to the bundled version of git "
                   "via "
                   "the preferences menu.";
        return std::nullopt;
    }
    template <class payload_type>
    requires git_command_payload_among<
        payload_type, stage_files_payload, stage_all_payload, conflict_side_payload, unstage_files_payload,
        unstage_all_payload, discard_files_payload, discard_all_payload, commit_payload, create_patch_payload,
        apply_patch_payload, edit_commit_payload, revert_commit_payload, revert_abort_payload,
        checkout_payload, create_branch_payload, delete_branch_payload, remote_branch_payload,
        rename_branch_payload, merge_payload, merge_abort_payload, rebase_payload, rebase_abort_payload,
        rebase_continue_payload, rebase_skip_payload, push_payload, add_remote_payload, remote_name_payload,
        rename_remote_payload, reset_payload, reset_to_reflog_payload, stage_hunk_payload,
        discard_hunk_payload, cherry_pick_file_payload, cherry_pick_hunk_payload, revert_file_payload,
        revert_hunk_payload, pop_stash_payload, apply_stash_payload, drop_stash_payload,
        clear_stashes_payload, file_mode_payload, cherry_pick_payload, cherry_pick_abort_payload,
        cherry_pick_continue_payload, set_config_payload, unset_config_payload, delete_files_payload,
        clean_working_dir_payload, create_tag_payload, delete_tag_payload, remote_ref_payload,
        add_submodule_payload, update_submodule_payload, sync_submodule_payload, custom_payload,
        gitflow_publish_payload, interactive_edit_payload, set_upstream_payload, branch_payload,
        safe_directory_payload>
        std::optional<std::string>
    operator()(const payload_type&) const { return std::nullopt; }
};

static_assert(
    holds_for_every_git_command_payload([]<class payload_type>(std::type_identity<payload_type>) {
        return std::is_invocable_r_v<std::string, const command_activity_texts&, const payload_type&> &&
               std::is_invocable_r_v<std::optional<std::string>, const command_failure_texts&,
                                     const payload_type&>;
    }),
    "each git command payload needs its activity and failure texts");

} // namespace

std::string format_commit_count(uint64_t count) {
    return count == 1 ? std::string("1 commit") : std::to_string(count) + " commits";
}

std::string command_activity_text(const git_command& command) {
    return std::visit(command_activity_texts{}, command.payload);
}

std::string command_failure_summary(const command_record& entry) {
    const std::string& output = entry.output;
    if (output.empty())
        return entry.error;
    if (std::optional<std::string> own = std::visit(command_failure_texts{output}, entry.command.payload))
        return std::move(*own);
    return general_failure_summary(output);
}

branch_status_text describe_branch_status(const browse_page& page) {
    std::string head;
    if (page.head_ref.symbolic)
        head = current_branch_name(page);
    else if (!object_id_is_zero(page.head))
        head = "Detached HEAD - " + to_hex(page.head).substr(0, 8);
    else
        return {};
    const branch_upstream_counts& upstream = page.upstream_status;
    if (upstream.upstream.empty() && upstream.ahead == 0 && upstream.behind == 0)
        return {head, {}};
    const std::string& name = upstream.upstream;
    const uint64_t ahead = upstream.ahead;
    const uint64_t behind = upstream.behind;
    if (ahead > 0 && behind > 0)
        return {head + " - diverged", "Independent commits have been made to " + head + " (" +
                                          format_commit_count(ahead) + ") and " + name + " (" +
                                          format_commit_count(behind) +
                                          ").\nA merge or rebase can be used combine these commits."};
    if (ahead > 0)
        return {head + " (" + std::to_string(ahead) + " ahead)",
                head + " is " + format_commit_count(ahead) + " ahead of " + name +
                    "\nYou can use Push to publish the changes"};
    if (behind > 0)
        return {head + " (" + std::to_string(behind) + " behind)",
                head + " is " + format_commit_count(behind) + " behind " + name +
                    "\nYou can use Pull to merge the changes"};
    return {head, head + " is tracking " + name};
}
