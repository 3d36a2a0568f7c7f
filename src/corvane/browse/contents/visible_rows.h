// The filter state of one table-of-contents list: which entries show, and under which filter text.
#pragma once

#include "core/containers/index_set.h"

#include <string>

struct visible_rows {
    // Entry indices; an entry's row is the number of members before it.
    index_set rows;
    // The filter text in force when `rows` was computed.
    std::string filter;
};
