// The Locations tab of the side bar: the refs filter over one tree of the repository's branches,
// remotes, tags, stashes and submodules, with eye buttons that hide refs from the history,
// ahead/behind buttons on branches, clicks that navigate, check out or open, and a menu per row.
#pragma once

#include "core/text/substring.h"
#include "corvane/browse/model/browse_page_message.h"
#include "corvane/views/repo_view_context.h"
#include "ostrel/refs/refs.h"

#include <cstddef>
#include <memory>

class control_builder;
class header_label_builder;
class location_rows;
class resource_loader;
struct branch_upstream_counts;
struct browse_page_changes;
struct location_reads;

// What the tab needs of the window beyond the page: the text services of the filter field and
// where the rows' menus are read from (may be null: no menus).
struct location_bar_services {
    repo_view_context view;
    resource_loader* menus = nullptr;
};

// The tab body: the refs filter when it is shown, then the tree in a scroll area taking the rest.
std::unique_ptr<control_builder> render_location_bar_locations(const location_reads& page,
                                                               const location_bar_services& services,
                                                               const browse_page_changes& changes,
                                                               const browse_page_post& post);

// The eye of one ref or group: a plain click flips its hidden state, Alt shows only it (or, when it
// already is the only one shown, everything again).
std::unique_ptr<control_builder> render_toggle_visibility_button(const browse_page_post& post, bool hidden,
                                                                 bool show_only_this, bool is_group,
                                                                 const ostrel::owning_parsed_ref& ref);

// The behind and ahead buttons of a local branch against its upstream.
std::unique_ptr<control_builder> render_branch_stats(const branch_upstream_counts& stats, substring branch,
                                                     bool current, const browse_page_post& post);

// "Title (count)" in the section heading's style.
std::unique_ptr<header_label_builder> render_location_heading(const char* title, size_t count);

// One row of the tree, wrapped with its context variables.
std::unique_ptr<control_builder> render_location_row(const location_rows& rows, int32_t row,
                                                     const ostrel::owning_parsed_ref& head,
                                                     const browse_page_post& post, resource_loader* menus);
