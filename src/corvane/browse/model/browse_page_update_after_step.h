// What runs after every browse page message: loaded diffs take the page's whitespace setting, and
// the table of contents follows the current selection.
#pragma once

class browse_page;
struct browse_page_changes;

void run_update_after_step(browse_page& page, browse_page_changes& changes);
