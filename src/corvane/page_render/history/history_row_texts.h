// The texts and records of the history table's rows that depend on the page alone: the
// working-directory row's title, summary and lanes, the file count a commit row shows, and the
// shift between model rows and table rows.
#pragma once

#include "core/containers/index_set.h"
#include "corvane/browse/history/history_lanes.h"

#include <cstdint>
#include <string>

struct browse_repository_state;
struct browse_working_state;

// "Rebase" during a rebase, else "Commit Changes" without merge heads, else "Merge Changes".
std::string working_directory_title(const browse_repository_state& page);
// The unmerged, staged and unstaged counts that apply, joined by ", "; "No changes" when none
// does; "Loading changes..." before the first scan when HEAD has a commit.
std::string working_directory_summary(const browse_repository_state& repository,
                                      const browse_working_state& working);
// Lane 0 holds the node; one line leaves for each merge head.
history_row_lanes working_directory_lanes(uint32_t merge_heads);
// The commit's file count field when it is between 2 and 4294967294 (as an unsigned 32-bit
// value), else 1: the row shows a count only above 1.
uint64_t shown_file_count(int32_t file_count);
// The stored subject as a row shows it. The graph keeps a subject's first 256 bytes, which may end
// inside a character: that cut character is left out, since a text that ends in half a character
// draws nothing at all. Control and bidirectional characters show as their codes.
std::string shown_subject(const char* stored);
// What a commit row says when its object cannot be read and no read error has arrived yet.
inline constexpr const char* unreadable_commit_text = "This commit cannot be read";
// Every range moved by offset.
index_set shift_selection(const index_set& selection, int32_t offset);
