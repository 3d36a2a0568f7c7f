// The page model's queries over its history selection.
#include "corvane/browse/page/browse_page.h"

browse_page::browse_page() : graph(std::make_unique<commit_graph>()) {}

browse_page::~browse_page() = default;

const std::vector<commit_summary*>& browse_page::rows() const {
    return mode == ui_mode::search || mode == ui_mode::blame ? filtered_history : history;
}

bool browse_page::commit_row_selected() const {
    return !selection.empty() && selection.front().first >= 0;
}

namespace {

const commit_summary* row_at(const std::vector<commit_summary*>& rows, int64_t row) {
    if (row < 0 || row >= static_cast<int64_t>(rows.size()))
        return nullptr;
    return rows[static_cast<size_t>(row)];
}

} // namespace

ostrel::object_id browse_page::selected_commit() const {
    if (!commit_row_selected())
        return {};
    const commit_summary* node = row_at(rows(), selection.front().first);
    return node ? node->id : ostrel::object_id{};
}

ostrel::object_id browse_page::diff_base() const {
    if (!commit_row_selected())
        return {};
    const int64_t first = selection.front().first;
    const int64_t last = selection.back().end - 1;
    if (last != first) {
        const commit_summary* node = row_at(rows(), last);
        return node ? node->id : ostrel::object_id{};
    }
    const commit_summary* node = row_at(rows(), first);
    if (!node)
        return {};
    mutex_lock hold(graph->lock);
    if (!node->is_loaded() || node->parent_count == 0)
        return {};
    return node->parent(0)->id;
}
