// The tab bars above the details pane: the commit dialog's Summary tab with one tab per unmerged,
// modified and staged file and one for all untracked files, and the commit details' Summary tab
// with one tab per changed file. Choosing a tab selects that file (or the summary) in the page.
#pragma once

#include "corvane/browse/model/browse_page_message.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct browse_history_state;
struct browse_working_state;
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

// What a file tab shows and does, as plain data: Text is std::string in the looks a strip keeps
// between renders, std::string_view in a look read from the page during a render.
template <class Text>
struct basic_file_tab_look {
    tab_mode mode = tab_mode::summary;
    int32_t index = -1;
    // The tab's file, its tool tip; the title is the file's name. Empty for the untracked tab.
    Text path;
    // The title of a tab over no one file; empty for a file's tab.
    Text title;
    // Its menu's commands read the path as "path".
    bool path_variable = false;
    file_tab_badge badge = file_tab_badge::none;
    const char* menu_name = nullptr; // a literal; the menus are read from the bar's loader

    template <class Other>
    bool operator==(const basic_file_tab_look<Other>& other) const {
        return mode == other.mode && index == other.index && badge == other.badge &&
               path_variable == other.path_variable && menu_name == other.menu_name && path == other.path &&
               title == other.title;
    }
};
using file_tab_look = basic_file_tab_look<std::string>;
using file_tab_view = basic_file_tab_look<std::string_view>;

// The file tabs of a bar, read one at a time from what the bar shows. A render hands the strip this
// list rather than a record per tab: the strip keeps the looks it shows and copies in only those
// that changed, so a render over thousands of files that changes none of them makes and frees no
// record. The views it answers are valid while what it reads is unchanged.
class file_tab_list {
public:
    virtual ~file_tab_list() = default;
    virtual size_t size() const = 0;
    // Tab k < size().
    virtual file_tab_view at(size_t k) const = 0;
    // A value that changes whenever any tab's look may have, never shared by two lists of different
    // looks; 0 when the list cannot tell, and the strip then compares every look.
    virtual uint64_t revision() const { return 0; }
};

std::unique_ptr<control_builder> render_tab_separator(bool visible);

// The Summary tab, then the file tabs in a sideways-scrolling strip. selected: -1 the Summary tab,
// k the file tab at k, -2 none. Choosing a tab posts its (mode, index); menus may be null.
// What tabs reads must stay as it is while the builder lives (one render).
std::unique_ptr<control_builder> render_details_tab_bar(std::unique_ptr<tab_builder> summary,
                                                        std::unique_ptr<file_tab_list> tabs, int32_t selected,
                                                        resource_loader* menus, const browse_page_post& post);

// A file tab of the commit dialog: the badge beside the title; a click selects (mode, index).
std::unique_ptr<tab_builder> render_commit_dialog_tab(tab_mode mode, int32_t index, std::string title,
                                                      std::unique_ptr<control_builder> badge,
                                                      const browse_page_post& post);

// The commit dialog's bar over the table of contents' working-directory lists, with the tab of the
// details' file selected. menus: where the file tabs' menus are read from (may be null). The builder
// reads working's lists, which must stay as they are while it lives.
std::unique_ptr<control_builder> render_commit_dialog_tabs(const browse_working_state& working,
                                                           const file_selection_target& details_view,
                                                           resource_loader* menus,
                                                           const browse_page_post& post);

// The commit details' bar; entries may be null (no file tabs yet), and stay as they are while the
// builder lives.
std::unique_ptr<control_builder>
render_commit_details_tabs(const browse_history_state& page,
                           const std::vector<ostrel::diff_summary_entry>* entries,
                           const browse_page_post& post);
