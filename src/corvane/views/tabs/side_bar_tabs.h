// One column of the side bar: a strip of tabs (Locations, Commits, Files) over a body that keeps
// every tab's control and shows the selected one.
#pragma once

#include "corvane/browse/model/browse_page_message.h"
#include "corvane/browse/model/side_bar_tab_kind.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class control_builder;

// What the column reads of the page besides its own modes.
struct side_bar_tabs_state {
    side_bar_tab_kind selected = side_bar_tab_kind::history;
    bool refs_filter_visible = false;
    bool files_filter_visible = false;
};

// The body of one mode's tab.
using side_bar_tab_contents = std::function<std::unique_ptr<control_builder>(side_bar_tab_kind)>;

// The column: commands[i] is tab i's binding command (its key shows in the tab's tool tip), and
// theme_class (kept by the control, so a literal) the column's class.
std::unique_ptr<control_builder> render_side_bar_with_tabs(const std::vector<side_bar_tab_kind>& modes,
                                                           const std::vector<std::string>& commands,
                                                           const char* theme_class,
                                                           const side_bar_tabs_state& state,
                                                           const side_bar_tab_contents& contents,
                                                           const browse_page_post& post);

// The label of one tab and, for the selected Locations or Files tab, its filter button.
std::unique_ptr<control_builder> render_tab_contents(side_bar_tab_kind mode, bool selected,
                                                     const side_bar_tabs_state& state,
                                                     const browse_page_post& post);
