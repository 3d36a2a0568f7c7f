// What the Locations tree does when a row is clicked, expanded or collapsed, or asked for its menu:
// messages posted to the page, and menus read by name from the resource packages.
#pragma once

#include "corvane/browse/model/browse_page_message.h"
#include "platform/px_event.h"

#include <cstdint>

class location_rows;
class memory_arena;
class resource_loader;
struct menu_item_t;

// Navigates to the row's commit on a plain click; a plain double click checks a branch out,
// offers to create the local branch of a remote branch, or opens a submodule. A hidden ref is shown
// again before the history goes to it. True when the click was acted on.
bool location_row_clicked(const location_rows& rows, int32_t row, const px_mouse_button_event_t& event,
                          const browse_page_post& post);

// Stores the row's new state; a state equal to the row's default erases the stored entry, and a
// state the page already holds posts nothing.
void location_row_expanded(const location_rows& rows, int32_t row, bool expanded,
                           const browse_page_post& post);

// The menu resource of the row; null for tag folders and rows past the end.
const char* location_menu_name(const location_rows& rows, int32_t row);

// Fills root with the row's menu: its own menu file, and for a tag the entries that delete it from
// each remote (inline when fewer than two, else grouped under one submenu).
void location_row_menu(const location_rows& rows, int32_t row, resource_loader* menus, menu_item_t& root,
                       memory_arena& arena);
