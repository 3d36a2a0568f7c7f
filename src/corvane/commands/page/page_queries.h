// What repository commands ask of the page's history selection beyond the page's own queries.
#pragma once

#include <cstdint>

class browse_page;

// The number of selected history rows.
uint64_t selected_row_count(const browse_page& page);
