// The page questions repository commands ask beyond the page's own queries.
#include "corvane/commands/page/page_queries.h"

#include "corvane/browse/page/browse_page.h"

uint64_t selected_row_count(const browse_page& page) {
    return page.history_selection.count();
}
