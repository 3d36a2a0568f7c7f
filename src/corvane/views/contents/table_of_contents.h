// The file lists beside the diff area: the selected commit's changes or file tree with a switch
// between the two, and the working directory's unmerged, modified, untracked and staged files under
// one heading per group. Both are trees over the rows the page's table-of-contents model leaves
// visible; picking a row selects that file for the diff area.
#pragma once

#include "corvane/browse/model/browse_page_message.h"
#include "corvane/views/repo_view_context.h"
#include "ostrel/objects/object_id.h"

#include <cstdint>
#include <memory>
#include <vector>

class control_builder;
class resource_loader;
class tree_builder;
struct browse_history_state;
struct browse_page_changes;
struct browse_working_state;
struct tree_data;
namespace ostrel {
struct diff_summary_entry;
}

// What the lists need of the tab beyond the page: timers and text services, and where menus load.
struct table_of_contents_services {
    repo_view_context view;
    resource_loader* menus = nullptr;
};

// The key of the commit list's lazy part: a new key builds a new tree in place of the old one.
struct lazy_table_of_contents_key_t {
    ostrel::object_id commit;
    ostrel::object_id base;
    bool tree = false;

    bool operator==(const lazy_table_of_contents_key_t&) const = default;
};

// The page's parts, the records and the tree must outlive the made controls (the page keeps them
// while it shows them); changes and tree are null while not loaded.
struct commit_contents_inputs {
    const browse_working_state* working = nullptr; // the table of contents
    const browse_history_state* history = nullptr; // the file the details show
    const std::vector<ostrel::diff_summary_entry>* changes = nullptr;
    const tree_data* tree = nullptr;
    // The list shows the commit's tree rather than its changes.
    bool tree_mode = false;
    // The selected commit and what its changes compare against: the lazy part's key.
    ostrel::object_id commit;
    ostrel::object_id base;
    // The side bar shows its table-of-contents tab (the switch then changes the tab's mode).
    bool contents_tab = false;
};

// The commit's list as a tree: the heading row, then the visible rows of the changes or of the
// file tree. Null while the current mode's data is not loaded.
std::unique_ptr<tree_builder> make_commit_details_tree(const commit_contents_inputs& inputs,
                                                       const table_of_contents_services& services,
                                                       const browse_page_changes& page_changes,
                                                       const browse_page_post& post);

// The commit's list in its lazy container, with the "Changes" / "Tree" switch below.
std::unique_ptr<control_builder> render_commit_details_table_of_contents(
    const commit_contents_inputs& inputs, const table_of_contents_services& services,
    const browse_page_changes& page_changes, const browse_page_post& post);

// The working directory's groups as a tree, `selected` the file the details show. `now` is the current time
// in nanoseconds since 1970; an untracked file changed within the last day counts as recently modified.
std::unique_ptr<tree_builder> make_commit_dialog_tree(const browse_working_state& working,
                                                      file_selection_target selected,
                                                      const table_of_contents_services& services,
                                                      const browse_page_changes& page_changes,
                                                      const browse_page_post& post, int64_t now);

// The working directory's groups under the filter bar.
std::unique_ptr<control_builder>
render_commit_dialog_table_of_contents(const browse_working_state& working, file_selection_target selected,
                                       const table_of_contents_services& services,
                                       const browse_page_changes& page_changes, const browse_page_post& post,
                                       int64_t now);
