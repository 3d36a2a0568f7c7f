// Keyboard moves around the repository window: the next or previous file view, a side bar tab,
// and back from a file to the commit summary.
#pragma once

#include "corvane/commands/browse_page/page_commands.h"

// "next_file_tab" and "prev_file_tab": the file view after or before the current one, enabled in
// the history and search modes and not while the file tree is shown. "select_sidebar_tab": "tab"
// 1 Locations; 2 and 3 Commits and Files, swapped where the commit graph is a column of its own
// and the locations are not. "exit_file_view": back to the commit summary.
std::span<const page_command_row> file_tab_command_rows();
