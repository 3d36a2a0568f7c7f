// The status line's texts from the page model and the command history.
#include "corvane/page_render/toolbar/command_status_texts.h"

#include "core/text/line_iterator.h"
#include "corvane/browse/model/browse_page.h"
#include "corvane/commands/browse_page/page_queries.h"

#include <optional>
#include <string_view>
#include <utility>

namespace {

bool contains(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
}

// The length is checked first because the view built from line.begin takes prefix.size()
// characters, which would run past the end of a shorter line.
bool begins_with(substring line, std::string_view prefix) {
    return static_cast<size_t>(line.end - line.begin) >= prefix.size() &&
           std::string_view(line.begin, prefix.size()) == prefix;
}

// The text from the first line that is not transfer chatter to the end; empty when all of it is.
std::string fetch_failure_lines(const std::string& output) {
    // After a "From " line, indented lines are the list of updated refs and are skipped too; an
    // indented line before it counts as failure text. For "From host", " * branch main ->
    // FETCH_HEAD", "error: x" the result starts at "error: x".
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
        // `line` points into `output`, so the result can run from the line's start to the end of
        // the whole text, including any later chatter.
        return std::string(line.begin, output.data() + output.size());
    }
    return {};
}

// Reduces output containing one of two known Git messages to that message; anything else is
// returned whole.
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

// The failure a command's output tells of in the command's own terms, as its record's hint
// says; nothing when the general summary says it.
std::optional<std::string> own_failure_text(const git_command& command, const std::string& output) {
    switch (command.failure_hint()) {
    case git_command_failure_hint::none:
        return std::nullopt;
    case git_command_failure_hint::fetch_output: {
        // The adjacent literals form one string, so both sentences must appear in the output on
        // consecutive lines.
        if (contains(output, "There is no tracking information for the current branch.\n"
                             "Please specify which branch you want to merge with."))
            return "There is no tracking information for the current branch, so nothing was merged";
        const fetch_or_pull_payload* fetch = command.get_if<fetch_or_pull_payload>();
        // An empty string is not the same as nothing here: it is a present value, so
        // command_failure_summary returns an empty text instead of going on to the general
        // summary.
        if (fetch && fetch->mode == fetch_mode::pull_ff_only &&
            contains(output, "Not possible to fast-forward, aborting"))
            return std::string();
        std::string rest = fetch_failure_lines(output);
        if (!rest.empty())
            return rest;
        // Output that is all transfer chatter goes to the general summary, which returns it
        // unchanged unless it holds a known message.
        return std::nullopt;
    }
    case git_command_failure_hint::old_git_option:
        if (contains(output, "error: unknown option"))
            return "Unsupported flag: update Git to use this feature";
        return std::nullopt;
    case git_command_failure_hint::git_flow_missing:
        if (contains(output, "git: 'flow' is not a git command"))
            return "Git Flow is not installed.\nInstall it manually, or switch to the bundled version of git "
                   "via "
                   "the preferences menu.";
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

std::string format_commit_count(uint64_t count) {
    return count == 1 ? std::string("1 commit") : std::to_string(count) + " commits";
}

std::string command_activity_text(const git_command& command) {
    return command.activity();
}

// The first source that has something to say wins: the record's error if there was no output, then
// the text specific to the command, then the general summary.
std::string command_failure_summary(const command_record& entry) {
    const std::string& output = entry.output;
    if (output.empty())
        return entry.error;
    if (std::optional<std::string> own = own_failure_text(entry.command, output))
        return std::move(*own);
    return general_failure_summary(output);
}

branch_status_text describe_branch_status(const browse_repository_state& repository,
                                          const browse_refs_state& refs) {
    std::string head;
    // A symbolic HEAD is tested before the id, so a branch without commits still shows its name.
    // Detached, the id is cut to 8 hex digits; with a zero id as well, both texts are empty.
    if (repository.head_ref.symbolic)
        head = current_branch_name(repository);
    else if (!object_id_is_zero(repository.head))
        head = "Detached HEAD - " + to_hex(repository.head).substr(0, 8);
    else
        return {};
    const branch_upstream_counts& upstream = refs.upstream_status;
    // Without an upstream or any counts, only the name is shown and the longer text stays empty.
    if (upstream.upstream.empty() && upstream.ahead == 0 && upstream.behind == 0)
        return {head, {}};
    const std::string& name = upstream.upstream;
    const uint64_t ahead = upstream.ahead;
    const uint64_t behind = upstream.behind;
    // Divergence has to be tested first, as each later test looks at one count only. Ahead 2 and
    // behind 1 is diverged; ahead 2 and behind 0 gives "main (2 ahead)" for a branch named main.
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
    // Both counts are zero here, so the branch is level with its upstream.
    return {head, head + " is tracking " + name};
}
