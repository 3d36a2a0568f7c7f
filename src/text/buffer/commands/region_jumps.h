// The bodies of the commands that walk marked places: bookmarks, misspelt words and the changes
// against the reference text, with the reverting of changes and whole hunks.
#pragma once

#include "text/buffer/regions/region_set.h"

#include <cstdint>
#include <string>
#include <vector>

class TextBuffer;
class TextBufferView;
struct region_entry;

// The first region (in list order) starting after the last selection anchor, else the first; the
// last region ending before it, else the last. Nothing for an empty list.
void jump_to_next_region(TextBufferView& view, const std::vector<text_region>& list);
void jump_to_previous_region(TextBufferView& view, const std::vector<text_region>& list);
// The region becomes the whole selection and is centred.
void select_and_show_region(TextBufferView& view, const text_region& region);

// Bookmarks: a keyed region set of the view's selection, "bookmarks" unless named otherwise.
region_entry& bookmark_entry(TextBufferView& view, const std::string& name);
void toggle_bookmark(TextBufferView& view, const std::string& name);
void next_bookmark(TextBufferView& view, const std::string& name);
void prev_bookmark(TextBufferView& view, const std::string& name);
void select_all_bookmarks(TextBufferView& view, const std::string& name);
void clear_bookmarks(TextBufferView& view, const std::string& name);
size_t bookmark_count(TextBufferView& view, const std::string& name);
void select_bookmark(TextBufferView& view, const std::string& name, int64_t index);
// "Line " and the row (from 1) of the bookmark's start; empty outside the set.
std::string bookmark_caption(TextBufferView& view, const std::string& name, int64_t index);

bool has_misspellings(TextBuffer& buffer);
void next_misspelling(TextBufferView& view);
void prev_misspelling(TextBufferView& view);

bool has_modifications(TextBuffer& buffer);
// Inserted runs and deletions (empty regions) in text order.
std::vector<text_region> modification_regions(TextBuffer& buffer);
void next_modification(TextBufferView& view);
void prev_modification(TextBufferView& view);
// Puts the reference text back over the changes the regions touch.
void revert_modifications(TextBuffer& buffer, const region_set& regions);
// Widens each region to its whole modified hunk first.
void revert_hunks(TextBuffer& buffer, const region_set& regions);
