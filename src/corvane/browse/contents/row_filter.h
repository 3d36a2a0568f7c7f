// Which entries of one list the filter leaves visible: every matching file and its folders.
#pragma once

#include "corvane/browse/contents/visible_rows.h"

#include <cstdint>
#include <string_view>

// One list as the filter sees it.
class contents_filter_source {
public:
    virtual ~contents_filter_source() = default;
    virtual int32_t count() const = 0;
    // The entries below a folder follow it; 0 for a file. Folders never show for their own name,
    // only when a file below them matches.
    virtual int32_t descendant_count(int32_t entry) const = 0;
    // -1 at the top level.
    virtual int32_t parent(int32_t entry) const = 0;
    // Whether the entry's full path holds the filter's characters in order, ignoring case (a
    // folder's path too). Asked in ascending entry order within one pass.
    virtual bool matches(int32_t entry) = 0;
};

// The filter text and how it stands.
struct row_filter {
    std::string_view text;
    bool visible = false;
    // The previous rows may be narrowed instead of matching every entry again.
    bool refining = false;
};

// With the filter shown and not empty, the files whose path holds the filter's characters in order
// (ignoring case) and their ancestors; otherwise every entry. Refining narrows `previous` when the
// filter extends the text it was computed with.
index_set filtered_rows(contents_filter_source& source, const visible_rows& previous,
                        const row_filter& filter);
