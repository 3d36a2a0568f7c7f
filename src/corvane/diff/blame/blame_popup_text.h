// The HTML of the blame gutter's hover popup for one line, and where its link leads.
#pragma once

#include "corvane/diff/blame/blame_line.h"
#include "corvane/operations/dates/date_text.h"
#include "ostrel/objects/object_id.h"

#include <cstdint>
#include <string>

// What the popup's link opens: a commit, and a path and line there (an empty path: the same file
// in that commit's blame).
struct blame_link_target {
    ostrel::object_id commit;
    std::string path;
    uint64_t line = 0;
};

struct blame_popup_text {
    std::string html;
    // False when the popup has no link.
    bool has_link = false;
    blame_link_target link;
};

// The popup of entry, shown in the blame of `blamed` (the commit the file is blamed at). Every
// text taken from the repository is escaped, so a commit cannot plant markup or links.
blame_popup_text make_blame_popup(const blame_line& entry, const ostrel::object_id& blamed,
                                  clock_format clock, ostrel::packed_time now);
