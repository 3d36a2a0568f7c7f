// Finding commits in a list of history rows and rows of commits, with -1 and null for "none".
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

struct commit_summary;

// The commit at row, or null when the row is outside the list.
inline const commit_summary* commit_at(const std::vector<commit_summary*>& rows, int32_t row) {
    if (row < 0 || static_cast<size_t>(row) >= rows.size())
        return nullptr;
    return rows[static_cast<size_t>(row)];
}

// The row of commit, or -1 when it has none (or commit is null).
inline int32_t row_of(const std::vector<commit_summary*>& rows, const commit_summary* commit) {
    if (!commit)
        return -1;
    auto it = std::find(rows.begin(), rows.end(), commit);
    return it == rows.end() ? -1 : static_cast<int32_t>(it - rows.begin());
}
