// The status line's texts from the page model and the command history.
#include "corvane/page/toolbar/command_status_texts.h"

#include "core/text/line_iterator.h"
#include "corvane/browse/page/browse_page.h"
#include "corvane/commands/page/page_queries.h"

#include <string_view>

namespace {

// Turns a git command, a finished command record or the page's branch state into plain text for
// display. Three public entry points work separately: one names a running command, one condenses
// the output of a failed one, one describes HEAD against its upstream. The failure path tries
// advice specific to the command's kind first and then falls back to general summaries, which may
// hand back the raw output. Nothing here keeps state, so the results depend on the arguments
// alone.
bool contains(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
}

// The length test comes first because the view on the next line spans prefix.size() characters
// from line.begin; on a shorter line it would run past the line's end.
bool begins_with(substring line, std::string_view prefix) {
    return static_cast<size_t>(line.end - line.begin) >= prefix.size() &&
           std::string_view(line.begin, prefix.size()) == prefix;
}

// Accepts exactly 40 hex digits in either case. A branch called "deadbeef" has 8 characters, so it
// counts as a name and is shown whole.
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
    // Set once a "From " line has been seen. From then on, lines starting with a space count as
    // the list of updated refs and are skipped; before it, an indented line already starts the
    // failure text.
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
        // The result runs to the end of output, not of the line, so chatter after the first
        // failure line is kept. With "From host", " a..b main" and "error: x", it starts at
        // "error: x". This relies on the line pointing into output itself.
        return std::string(line.begin, output.data() + output.size());
    }
    return {};
}

// Cuts the output down to a known sentence when it contains one, and otherwise returns it
// unchanged, so a non-empty output never becomes an empty summary here.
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

} // namespace

// Only 1 takes the singular; 0 gives "0 commits".
std::string format_commit_count(uint64_t count) {
    return count == 1 ? std::string("1 commit") : std::to_string(count) + " commits";
}

// The kind decides which payload is read, so a new case must ask for the payload type that its
// kind carries. Kinds without a case get the general text.
std::string command_activity_text(const git_command& command) {
    switch (command.kind) {
    case git_command_kind::commit:
        return "Running git commit";
    case git_command_kind::checkout: {
        const std::string& ref = command.get<ref_payload>().ref;
        // A full commit id is cut to its first 8 digits, while a branch or tag name stays as it
        // is.
        return "Checking out " + (is_full_hex_id(ref) ? ref.substr(0, 8) : ref);
    }
    case git_command_kind::delete_remote_branch:
        return "Deleting branch on remote";
    case git_command_kind::merge_branch:
        return "Merging";
    case git_command_kind::rebase_branch:
        return "Rebasing";
    case git_command_kind::fetch_or_pull: {
        const auto& fetch = command.get<fetch_or_pull_payload>();
        // The mode ranges choose the wording: 6 to 9 pull, 3 to 5 fetch from all remotes, 0 to 2
        // fetch from one. A mode outside 0 to 9 falls through to the general text.
        if (fetch.mode >= 6 && fetch.mode <= 9)
            return fetch.remote.empty() ? "Pulling" : "Pulling from " + fetch.remote;
        if (fetch.mode >= 3 && fetch.mode <= 5)
            return "Fetching from all remotes";
        if (fetch.mode >= 0 && fetch.mode <= 2)
            return fetch.remote.empty() ? "Fetching" : "Fetching from " + fetch.remote;
        return "Running command";
    }
    case git_command_kind::push: {
        const auto& push = command.get<push_payload>();
        std::string text = "Pushing";
        // Both parts are optional: refspec "main" and remote "origin" give "Pushing main to
        // origin", and with neither the text is just "Pushing".
        if (!push.refspec.empty())
            text += " " + push.refspec;
        if (!push.remote.empty())
            text += " to " + push.remote;
        return text;
    }
    case git_command_kind::stash:
        return "Running git stash";
    case git_command_kind::pop_stash:
        return "Running git stash pop";
    default:
        return "Running command";
    }
}

std::string command_failure_summary(const command_record& entry) {
    const std::string& output = entry.output;
    // Without output there is nothing to search, so the record's own error text is used.
    if (output.empty())
        return entry.error;
    switch (entry.command.kind) {
    case git_command_kind::fetch_or_pull: {
        // Tested before the chatter is stripped, since the stripped text is non-empty here and
        // would be returned in place of this shorter sentence.
        if (contains(output, "There is no tracking information for the current branch.\n"
                             "Please specify which branch you want to merge with."))
            return "There is no tracking information for the current branch, so nothing was merged";
        // In mode 7, one of the pull modes, a refused fast-forward yields an empty summary instead
        // of the output.
        if (entry.command.get<fetch_or_pull_payload>().mode == 7 &&
            contains(output, "Not possible to fast-forward, aborting"))
            return {};
        // When the whole output is transfer chatter, rest is empty and the general summary below
        // shows the output in full.
        std::string rest = fetch_failure_lines(output);
        if (!rest.empty())
            return rest;
        break;
    }
    case git_command_kind::stash:
        if (contains(output, "error: unknown option"))
            return "Unsupported flag: update Git to use this feature";
        break;
    case git_command_kind::gitflow_start:
    case git_command_kind::gitflow_finish:
    case git_command_kind::gitflow_rebase:
        if (contains(output, "git: 'flow' is not a git command"))
            return "Git Flow is not installed.\nInstall it manually, or switch to the bundled version of git "
                   "via "
                   "the preferences menu.";
        break;
    default:
        break;
    }
    return general_failure_summary(output);
}

// Builds a short title and a longer explanation. The title comes from the branch name or the
// detached commit, and the ahead and behind counts then extend it.
branch_status_text describe_branch_status(const browse_page& page) {
    std::string head;
    // A symbolic HEAD is named by its branch even when no commit id is known. With neither a
    // branch nor an id, both texts stay empty.
    if (page.head_ref.symbolic)
        head = current_branch_name(page);
    else if (!object_id_is_zero(page.head))
        head = "Detached HEAD - " + to_hex(page.head).substr(0, 8);
    else
        return {};
    const branch_upstream_counts& upstream = page.upstream_status;
    // No upstream and no counts: the title stands alone, with an empty explanation.
    if (upstream.upstream.empty() && upstream.ahead == 0 && upstream.behind == 0)
        return {head, {}};
    const std::string& name = upstream.upstream;
    const uint64_t ahead = upstream.ahead;
    const uint64_t behind = upstream.behind;
    // This case must come before the two below, as either would also match a diverged branch: 2
    // ahead and 3 behind would be reported as merely ahead.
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
    // Both counts are zero here, and the earlier return has ruled out an empty upstream name.
    return {head, head + " is tracking " + name};
}
