// The tab bars above the details pane: the commit dialog's Summary tab with one tab per unmerged,
// modified and staged file and one for all untracked files, and the commit details' Summary tab
// with one tab per changed file. Choosing a tab selects that file (or the summary) in the page.
#pragma once

#include "corvane/browse/page/browse_page_message.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class browse_page;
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

// One file tab of a bar, with the "path" its menu's commands read (none when empty).
struct details_file_tab {
    std::unique_ptr<tab_builder> tab;
    std::string path_variable;
};

std::unique_ptr<control_builder> render_tab_separator(bool visible);

// The Summary tab, then the file tabs in a sideways-scrolling strip. selected: -1 the Summary tab,
// k the file tab at k, -2 none.
std::unique_ptr<control_builder> render_details_tab_bar(std::unique_ptr<tab_builder> summary,
                                                        std::vector<details_file_tab> tabs, int32_t selected);

// A file tab of the commit dialog: the badge beside the title; a click selects (mode, index).
std::unique_ptr<tab_builder> render_commit_dialog_tab(tab_mode mode, int32_t index, std::string title,
                                                      std::unique_ptr<control_builder> badge,
                                                      const browse_page_post& post);
// The same with the path's file name as the title.
std::unique_ptr<tab_builder> render_file_tab(tab_mode mode, int32_t index, const std::string& path,
                                             std::unique_ptr<control_builder> badge,
                                             const browse_page_post& post);

// The commit dialog's bar over the table of contents' working-directory lists. menus: where the
// file tabs' menus are read from (may be null).
std::unique_ptr<control_builder> render_commit_dialog_tabs(const browse_page& page, resource_loader* menus,
                                                           const browse_page_post& post);

// The commit details' bar; entries may be null (no file tabs yet).
std::unique_ptr<control_builder>
render_commit_details_tabs(const browse_page& page, const std::vector<ostrel::diff_summary_entry>* entries,
                           const browse_page_post& post);
