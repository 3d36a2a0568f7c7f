// The page questions repository commands ask.
#include "corvane/commands/page/page_queries.h"

#include "corvane/browse/page/browse_page.h"

namespace {

const commit_summary* commit_at_row(const browse_page& page, int32_t row) {
    const std::vector<commit_summary*>& rows = page.rows();
    if (row < 0 || static_cast<size_t>(row) >= rows.size())
        return nullptr;
    return rows[static_cast<size_t>(row)];
}

} // namespace

ostrel::object_id first_selected_commit_id(const browse_page& page) {
    if (page.history_selection.empty())
        return {};
    const commit_summary* commit = commit_at_row(page, page.history_selection.ranges().front().begin);
    return commit ? commit->id : ostrel::object_id{};
}

std::vector<ostrel::object_id> selected_commit_ids(const browse_page& page) {
    std::vector<ostrel::object_id> ids;
    for (const index_set::range& range : page.history_selection.ranges())
        for (int32_t row = range.begin; row < range.end; ++row)
            if (const commit_summary* commit = commit_at_row(page, row);
                commit && !ostrel::object_id_is_zero(commit->id))
                ids.push_back(commit->id);
    return ids;
}

uint64_t selected_row_count(const browse_page& page) {
    return page.history_selection.count();
}

bool can_commit(const browse_page& page) {
    if (!page.unmerged_files.empty())
        return false;
    if (page.staged_files.empty() && page.merge_heads.empty())
        return false;
    const index_set& selection = page.history_selection;
    return selection.empty() || (selection.ranges().size() == 1 && selection.ranges().front().begin == -1 &&
                                 selection.ranges().front().end == 0);
}
