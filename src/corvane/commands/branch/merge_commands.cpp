// The merge and rebase commands and their branch step.
#include "corvane/commands/branch/merge_commands.h"

#include "core/json/json_reader.h"
#include "corvane/browse/model/browse_page.h"
#include "corvane/commands/arguments/command_arguments.h"
#include "corvane/commands/browse_page/missing_arguments.h"
#include "corvane/commands/browse_page/page_queries.h"
#include "corvane/operations/graph/ancestry.h"

#include <utility>

namespace {

// The flags of an "options" member: an array of texts, or a text holding one in JSON.
merge_payload merge_flags(const value& args, const context_variable_map& context) {
    merge_payload flags;
    const value* options = find_member(args, "options");
    // Declared outside the block below because options may point to it until the loop ends.
    value parsed;
    std::string text;
    // A text is handled first. If it is not valid JSON, parsed stays a default value, fails the
    // array test below and gives no flags; an error is not reported.
    if (find_expanded_string(args, context, "options", text)) {
        if (json_parse_result result = parse_json(substring(text)); result.ok())
            parsed = std::move(result.document);
        options = &parsed;
    }
    if (!options || !options->is_array())
        return flags;
    for (const value& option : options->elements()) {
        // Entries that are not texts are skipped and do not spoil the rest of the list.
        if (!option.is_string())
            continue;
        const std::string& word = option.string_value();
        // Each flag keeps its earlier value, so a later word cannot clear it and the order does
        // not matter. ["--no-ff", "--squash"] sets those two and leaves the others, and an unknown
        // word changes nothing.
        flags.no_commit = flags.no_commit || word == "--no-commit";
        flags.no_fast_forward = flags.no_fast_forward || word == "--no-ff";
        flags.squash = flags.squash || word == "--squash";
        flags.allow_unrelated_histories =
            flags.allow_unrelated_histories || word == "--allow-unrelated-histories";
    }
    return flags;
}

// Shared by merge and rebase, which differ here only in the wording of the preview. The page is
// read without a check, so it must be set whenever no branch is given.
std::unique_ptr<command_input_handler> merge_source_step(std::optional<command_reads> page, const value& args,
                                                         bool rebase) {
    if (find_plain_string(args, "branch"))
        return nullptr;
    return std::make_unique<select_merge_source_input_handler>(page, current_branch_name(*page), rebase);
}

} // namespace

// The base class is initialized before the members, so current is still intact when the upstream
// is looked up and is moved from only afterwards.
select_merge_source_input_handler::select_merge_source_input_handler(std::optional<command_reads> page,
                                                                     std::string current, bool rebase)
    : select_branch_input_handler(page, "branch", branch_upstream_ref(*page, current)),
      current_(std::move(current)), rebase_(rebase) {}

// Compares names alone and ignores the kind: on "main" the local "main" is left out, but
// "origin/main" can still be chosen.
bool select_merge_source_input_handler::is_excluded(ostrel::ref_kind, const page_ref& candidate) const {
    return candidate.name == current_;
}

input_preview select_merge_source_input_handler::preview_in_context(const value&, const context_variable_map&,
                                                                    const value& entry) {
    if (!entry.is_string())
        return {};
    // The direction differs: a rebase moves the current branch onto the chosen one, and a merge
    // brings the chosen one into the current branch.
    if (rebase_)
        return {"Rebase " + current_ + " onto " + entry.string_value(), true};
    return {"Merge " + entry.string_value() + " into " + current_, true};
}

const char* merge_branch_command::caption_in_context(const value& args, const context_variable_map& context,
                                                     inline_buffer* buffer) const {
    return write_caption("Merge " + expanded_text(args, context, "branch") + " into " +
                             current_branch_name(*page_) + "\xE2\x80\xA6",
                         buffer);
}

void merge_branch_command::run(const value& args, const context_variable_map& context) {
    std::string branch = expanded_text(args, context, "branch");
    if (branch.empty()) {
        ask_for_missing_arguments(post_, *this, name(), args, context);
        return;
    }
    // Whether "options" is present decides, not what it holds. Without it the merge helper opens
    // so that the user can choose, while an empty array counts as a choice and runs a merge with
    // no flags.
    if (!find_member(args, "options")) {
        post(browse_messages::show_merge_helper{merge_target_record{true, std::move(branch), {}}});
        return;
    }
    post(browse_messages::hide_overlay{});
    // The flags are read before the target is set, because merge_flags returns a whole payload and
    // would overwrite it.
    merge_payload flags = merge_flags(args, context);
    flags.ref = std::move(branch);
    post(browse_messages::run_git_command{{std::move(flags)}});
}

bool merge_branch_command::is_visible_in_context(const value& args,
                                                 const context_variable_map& context) const {
    const std::string current = current_branch_name(*page_);
    // Needs a second branch and a current one to merge into. A missing "branch" expands to an
    // empty text, which differs from the current name, so the command stays visible and its input
    // step asks.
    return branch_count(*page_) >= 2 && !current.empty() && expanded_text(args, context, "branch") != current;
}

std::unique_ptr<command_input_handler> merge_branch_command::input(const value& args) {
    return merge_source_step(page_, args, false);
}

const char* rebase_branch_command::caption_in_context(const value& args, const context_variable_map& context,
                                                      inline_buffer* buffer) const {
    std::string current = current_branch_name(*page_);
    std::string branch = expanded_text(args, context, "branch");
    // Stands in "HEAD" when there is no current branch, and "this commit" when only a commit was
    // given.
    return write_caption("Rebase " + (current.empty() ? "HEAD" : current) + " onto " +
                             (branch.empty() ? "this commit" : branch),
                         buffer);
}

void rebase_branch_command::run(const value& args, const context_variable_map& context) {
    std::string onto = expanded_text(args, context, "branch");
    // A branch takes precedence over a commit; the commit is used only when no branch is named.
    if (onto.empty())
        onto = expanded_text(args, context, "commit");
    if (onto.empty()) {
        ask_for_missing_arguments(post_, *this, name(), args, context);
        return;
    }
    post(browse_messages::run_git_command{{rebase_payload{std::move(onto), false}}});
}

bool rebase_branch_command::is_visible_in_context(const value& args,
                                                  const context_variable_map& context) const {
    const std::string branch = expanded_text(args, context, "branch");
    const std::string commit = expanded_text(args, context, "commit");
    const std::string current = current_branch_name(*page_);
    // Hidden when the target is the HEAD commit or the current branch itself, since there would be
    // nothing to move.
    if (branch_count(*page_) < 2 || ostrel::to_hex(page_->repository().head) == commit || branch == current)
        return false;
    ostrel::object_id target = ostrel::object_id_from_hex(commit.data(), commit.data() + commit.size());
    // A zero id from the commit text means it gave no usable commit, so the commit of the named
    // branch is tested instead.
    if (ostrel::object_id_is_zero(target))
        target = ref_commit_id(*page_, branch);
    // Hidden only when the target is known to be in HEAD's history already. An undecided answer
    // keeps the command visible, unlike branch_not_fully_merged, where an undecided answer counts
    // as merged.
    return page_->mode().cached_reachability(page_->repository().head, target) != reachable;
}

std::unique_ptr<command_input_handler> rebase_branch_command::input(const value& args) {
    return merge_source_step(page_, args, true);
}
