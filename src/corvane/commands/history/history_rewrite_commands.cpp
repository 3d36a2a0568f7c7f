// The history rewriting commands: arguments and selections turned into interactive edits.
#include "corvane/commands/history/history_rewrite_commands.h"

#include "core/json/json_value.h"
#include "corvane/browse/model/browse_page.h"
#include "corvane/commands/arguments/command_arguments.h"
#include "corvane/commands/browse_page/page_queries.h"
#include "corvane/operations/editing/interactive_edit_commit_operation.h"

#include <optional>
#include <utility>
#include <vector>

namespace {

// Rows beyond this many are not offered for one rewrite.
constexpr uint64_t selection_limit = 1000;

// Hands the whole text over as a begin and end pointer pair, so no terminator is needed and the
// parser sees the exact length.
ostrel::object_id id_from_text(const std::string& text) {
    return ostrel::object_id_from_hex(text.data(), text.data() + text.size());
}

// Gives a default-constructed id when "commit" is missing or cannot be expanded. Callers that must
// not post such an id have to check for the argument themselves, as the "edit_commit_contents" row
// does in its enabled test.
ostrel::object_id expanded_commit(const value& args, const context_variable_map& context) {
    std::string text;
    if (!find_expanded_string(args, context, "commit", text))
        return {};
    return id_from_text(text);
}

// The ids of the "commits" array; nothing when it is missing or holds anything but texts.
std::optional<std::vector<ostrel::object_id>> listed_commits(const value& args) {
    // An empty array and a missing one are different results: [] gives an engaged, empty vector,
    // so the callers do not fall back to the selection.
    const value* listed = find_member(args, "commits");
    if (!listed || !listed->is_array())
        return std::nullopt;
    std::vector<ostrel::object_id> ids;
    for (const value& element : listed->elements()) {
        // One element that is not a text discards the whole list, not just that element: ["ab12",
        // 3] counts as no list at all, and the callers then use the selected rows.
        if (!element.is_string())
            return std::nullopt;
        ids.push_back(id_from_text(element.string_value()));
    }
    return ids;
}

// The commit of every selected row, in row order, zero ids included.
std::vector<ostrel::object_id> selected_row_commits(command_reads page) {
    std::vector<ostrel::object_id> ids;
    const std::vector<commit_summary*>& rows = shown_rows(page);
    // Ranges are half open: a range of 2 to 5 yields rows 2, 3 and 4. A row outside the shown
    // rows, or one whose entry is null, still adds a zero id, so the result has exactly one id for
    // each selected row.
    for (const index_set::range& range : page.history().history_selection.ranges())
        for (int32_t row = range.begin; row < range.end; ++row)
            ids.push_back(row >= 0 && static_cast<size_t>(row) < rows.size() && rows[row]
                              ? rows[row]->id
                              : ostrel::object_id());
    return ids;
}

// Shared last step of the commands here: the request is moved into the operation together with the
// graph lent by the page.
browse_page_message edit_message(const browse_mode_state& page, edit_request request) {
    return browse_messages::run_git_command{
        git_command::interactive_edit_commit(std::move(request), page.lend_graph())};
}

edit_request one_commit_edit(commit_edit_action_kind kind, const ostrel::object_id& commit) {
    edit_request request;
    request.sub_kind = kind;
    request.commit = commit;
    return request;
}

enum class fold_action { drop, squash, fixup };

// An explicit "commits" list enables the command whatever its length; the row counts are tested
// only for a selection. An empty list is dealt with later, in fold_message.
bool fold_enabled(const page_command_call& call, fold_action action) {
    if (listed_commits(call.args))
        return true;
    const uint64_t rows = selected_row_count(call.page);
    // Folding needs a target and at least one commit to fold into it.
    const uint64_t least = action == fold_action::drop ? 1 : 2;
    // The upper bound is exclusive: with a limit of 1000, a selection of 999 rows passes and one
    // of 1000 does not.
    return rows >= least && rows < selection_limit;
}

// Picks the commits first, from the argument if it is usable and otherwise from the selection,
// then shapes the request. Squash reads the selection through selected_commit_ids, while drop and
// fixup read it row by row.
std::optional<browse_page_message> fold_message(const page_command_call& call, fold_action action) {
    command_reads page = call.page;
    std::vector<ostrel::object_id> ids;
    if (auto listed = listed_commits(call.args))
        ids = std::move(*listed);
    else if (action == fold_action::squash)
        ids = selected_commit_ids(page);
    else
        ids = selected_row_commits(page);
    edit_request request;
    // Dropping has no target commit, so the full list goes into commits and the request's single
    // commit field is left untouched.
    if (action == fold_action::drop) {
        request.sub_kind = commit_edit_action_kind::drop;
        request.commits = std::move(ids);
        return edit_message(page, std::move(request));
    }
    // Without this test, back() and pop_back() below would run on an empty vector, which is
    // undefined. It is reachable through an empty "commits" array.
    if (ids.empty())
        return std::nullopt;
    request.sub_kind =
        action == fold_action::squash ? commit_edit_action_kind::squash : commit_edit_action_kind::fixup;
    // The last id becomes the target and must be copied before it is popped. For ids A, B, C the
    // request has commit C and commits A, B; a single id leaves commits empty.
    request.commit = ids.back();
    ids.pop_back();
    request.commits = std::move(ids);
    return edit_message(page, std::move(request));
}

// clang-format off
constexpr page_command_row history_rewrite_rows[] = {
    {.name = "move_commit", .make = [](const page_command_call& call) -> std::optional<browse_page_message> {
         // A missing "down" reads as false and so means move_up.
         const auto kind = read_bool(call.args, "down", false) ? commit_edit_action_kind::move_down
                                                               : commit_edit_action_kind::move_up;
         return edit_message(call.page, one_commit_edit(kind, expanded_commit(call.args, call.context)));
     }},
    {.name = "drop_commits",
     .make = [](const page_command_call& call) { return fold_message(call, fold_action::drop); },
     .enabled = [](const page_command_call& call) { return fold_enabled(call, fold_action::drop); }},
    {.name = "squash_commits",
     .make = [](const page_command_call& call) { return fold_message(call, fold_action::squash); },
     .enabled = [](const page_command_call& call) { return fold_enabled(call, fold_action::squash); }},
    {.name = "fixup_commits",
     .make = [](const page_command_call& call) { return fold_message(call, fold_action::fixup); },
     .enabled = [](const page_command_call& call) { return fold_enabled(call, fold_action::fixup); }},
    {.name = "edit_commit_contents",
     .make = [](const page_command_call& call) -> std::optional<browse_page_message> {
         return edit_message(call.page, one_commit_edit(commit_edit_action_kind::edit_contents,
                                                        expanded_commit(call.args, call.context)));
     },
     .enabled = [](const page_command_call& call) {
         // Tests only that "commit" is present and expands; the text itself is not parsed as an id
         // here.
         std::string text;
         return find_expanded_string(call.args, call.context, "commit", text);
     }},
};
// clang-format on

} // namespace

std::span<const page_command_row> history_rewrite_command_rows() {
    // The span refers to a namespace-scope constexpr array, which has static storage, so it stays
    // valid for the whole run of the program.
    return history_rewrite_rows;
}
