// The tab bars above the details pane: the commit dialog's Summary tab with one tab per unmerged,
// modified and staged file and one for all untracked files, and the commit details' Summary tab
// with one tab per changed file. Choosing a tab selects that file (or the summary) in the page.
#pragma once

#include "corvane/browse/model/browse_page_message.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class browse_page;
struct browse_history_state;
class control_builder;
class resource_loader;
class tab_builder;

namespace ostrel {
struct diff_summary_entry;
}

// What a file tab shows: the page's file section (1 unmerged, 2 modified, 3 untracked files,
// 4 staged, 5 a file of the selected commit).
enum class tab_mode : int32_t {
    summary = 0,
    unmerged = 1,
    modified = 2,
    untracked = 3,
    staged = 4,
    commit_file = 5
};

// A file tab's badge: none for a plain title (a commit's file), else the working-directory mark.
enum class file_tab_badge : uint8_t {
    none,
    unmerged,
    modified,
    modified_deleted,
    untracked,
    staged,
    staged_deleted,
};

// What a file tab shows and does, as plain data. A bar keeps the looks it shows and a render makes
// builders only for the tabs whose look or place next to the selection changed: with thousands of
// files, building every tab's builders at every render costs more than a frame.
struct file_tab_look {
    tab_mode mode = tab_mode::summary;
    int32_t index = -1;
    std::string title;
    std::string tool_tip;
    // Its menu's commands read the tool tip's path as "path". A flag rather than a second copy of
    // the path: a bar over thousands of files keeps one look a file.
    bool path_variable = false;
    file_tab_badge badge = file_tab_badge::none;
    const char* menu_name = nullptr; // a literal; the menus are read from the bar's loader

    bool operator==(const file_tab_look&) const = default;
};

std::unique_ptr<control_builder> render_tab_separator(bool visible);

// The Summary tab, then the file tabs in a sideways-scrolling strip. selected: -1 the Summary tab,
// k the file tab at k, -2 none. Choosing a tab posts its (mode, index); menus may be null.
std::unique_ptr<control_builder> render_details_tab_bar(std::unique_ptr<tab_builder> summary,
                                                        std::vector<file_tab_look> tabs, int32_t selected,
                                                        resource_loader* menus, const browse_page_post& post);

// A file tab of the commit dialog: the badge beside the title; a click selects (mode, index).
std::unique_ptr<tab_builder> render_commit_dialog_tab(tab_mode mode, int32_t index, std::string title,
                                                      std::unique_ptr<control_builder> badge,
                                                      const browse_page_post& post);

// The commit dialog's bar over the table of contents' working-directory lists. menus: where the
// file tabs' menus are read from (may be null).
std::unique_ptr<control_builder> render_commit_dialog_tabs(const browse_page& page, resource_loader* menus,
                                                           const browse_page_post& post);

// The commit details' bar; entries may be null (no file tabs yet).
std::unique_ptr<control_builder>
render_commit_details_tabs(const browse_history_state& page,
                           const std::vector<ostrel::diff_summary_entry>* entries,
                           const browse_page_post& post);
