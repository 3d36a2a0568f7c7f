// A location-bar tree's rows with their shape, shared by the renders that show them.
#include "corvane/browse/model/browse_page_state_records.h"

#include <algorithm>
#include <string_view>

std::string location_row::label() const {
    std::string_view text(key);
    if (!text.empty() && text.back() == '/')
        text.remove_suffix(1);
    const size_t slash = text.rfind('/');
    if (slash != std::string_view::npos)
        text.remove_prefix(slash + 1);
    return std::string(text);
}

const std::vector<location_row>& location_bar_model::rows() const {
    static const std::vector<location_row> none;
    return rows_ ? *rows_ : none;
}

void location_bar_model::set_rows(std::vector<location_row> rows) {
    std::vector<int32_t> open; // the folders above the next row, outermost first
    for (size_t i = 0; i < rows.size(); ++i) {
        location_row& row = rows[i];
        open.resize(std::min(open.size(), static_cast<size_t>(std::max(0, row.depth))));
        row.parent = open.empty() ? -1 : open.back();
        row.descendant_count = 0;
        if (row.folder)
            open.push_back(static_cast<int32_t>(i));
    }
    // Each row counts once in every folder above it: summed from the deepest rows up.
    for (size_t i = rows.size(); i-- > 0;)
        if (rows[i].parent >= 0)
            rows[static_cast<size_t>(rows[i].parent)].descendant_count += 1 + rows[i].descendant_count;
    rows_ = std::make_shared<const std::vector<location_row>>(std::move(rows));
}
