// What a side-bar tab shows: the page keeps the selected one, the tab strip draws them.
#pragma once

#include <cstdint>

enum class side_bar_tab_kind : int32_t { locations = 0, history = 1, table_of_contents = 2 };
