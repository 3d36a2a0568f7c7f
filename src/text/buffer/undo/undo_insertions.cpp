// Recording insertions at many carets compactly: edits that only inserted text, kept ascending,
// are the regions of the text they added, so undo erases them last first and a further batch of
// insertions moves and widens them instead of adding an edit per caret and keystroke.
#include "text/buffer/undo/undo_group.h"

#include <algorithm>
#include <iterator>

namespace {

bool inserted_only(const undo_edit& e) {
    return e.characters.empty() && e.begin < e.end;
}

} // namespace

void undo_group::record_insertions(const std::vector<int64_t>& positions, int64_t length) {
    if (positions.empty() || length <= 0)
        return;
    const size_t from = std::min(named_edits, edits.size());
    bool ascending = true;
    for (size_t i = from; i < edits.size() && ascending; ++i)
        ascending = inserted_only(edits[i]) && (i == from || edits[i - 1].end <= edits[i].begin);
    if (!ascending) {
        // Edits in another form: the insertions one by one, last first, each in the text as it was.
        for (size_t i = positions.size(); i-- > 0;)
            edits.push_back(undo_edit{positions[i], positions[i] + length, packed_text()});
        return;
    }
    // Old regions and new insertions, both ascending in the text before the batch. An insertion
    // at either end of a region or inside it widens the region; the others make regions of their
    // own. Every place moves on by the insertions before it.
    std::vector<undo_edit> merged;
    merged.reserve(edits.size() - from + positions.size());
    size_t next = 0;
    auto push = [&](int64_t begin, int64_t end) {
        if (!merged.empty() && merged.back().end >= begin)
            merged.back().end = std::max(merged.back().end, end);
        else
            merged.push_back(undo_edit{begin, end, packed_text()});
    };
    for (size_t i = from; i < edits.size(); ++i) {
        const int64_t begin = edits[i].begin;
        const int64_t end = edits[i].end;
        for (; next < positions.size() && positions[next] < begin; ++next) {
            const int64_t at = positions[next] + length * int64_t(next);
            push(at, at + length);
        }
        const int64_t new_begin = begin + length * int64_t(next);
        while (next < positions.size() && positions[next] <= end)
            ++next;
        push(new_begin, end + length * int64_t(next));
    }
    for (; next < positions.size(); ++next) {
        const int64_t at = positions[next] + length * int64_t(next);
        push(at, at + length);
    }
    if (from == 0) {
        edits = std::move(merged);
        return;
    }
    edits.erase(edits.begin() + std::ptrdiff_t(from), edits.end());
    edits.insert(edits.end(), std::make_move_iterator(merged.begin()), std::make_move_iterator(merged.end()));
}
