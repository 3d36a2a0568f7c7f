// What repository commands ask of the page's history selection and working directory.
#pragma once

#include "ostrel/objects/object_id.h"

#include <cstdint>
#include <vector>

class browse_page;

// The commit of the first row of the first selected range in the current mode's rows; the zero id
// when nothing (or only the working-directory row) is selected.
ostrel::object_id first_selected_commit_id(const browse_page& page);

// The commits of every selected row, range by range, the working-directory row left out.
std::vector<ostrel::object_id> selected_commit_ids(const browse_page& page);

// The number of selected history rows.
uint64_t selected_row_count(const browse_page& page);

// Nothing unmerged, something staged or a merge under way, and no row selected but the
// working-directory row.
bool can_commit(const browse_page& page);
