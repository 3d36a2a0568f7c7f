// The repository page's render: the browse page model as one tree of control builders, keyed by
// the working directory. The application puts it in the tab loop's context.
#pragma once

#include "corvane/browse/model/browse_page_message.h"
#include "corvane/browse/model/file_diff_style.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class browse_page;
struct browse_file_view_state;
struct browse_history_state;
struct browse_layout_state;
struct browse_page_changes;
struct repo_client_context;
class control_builder;
struct side_bar_column;

std::unique_ptr<control_builder> render_browse_page(const browse_page& page,
                                                    const repo_client_context& context,
                                                    const browse_page_changes& changes,
                                                    const browse_page_post& post);

// The side-bar columns of the page's layout, every one of them.
std::vector<side_bar_column> side_bar_columns_of_layout(const browse_layout_state& page);
// The columns built: column 0 is left out while the side bar is hidden.
std::vector<side_bar_column> side_bar_columns(const browse_layout_state& page);
// The column the side bar focuses: the one with the history, or with a file selected the one with
// the files.
int32_t focused_side_bar_column(const browse_layout_state& layout, const browse_history_state& history);
// "diff_style" of the preferences: "inline", "side-by-side", else the page's automatic style.
file_diff_style diff_style_from_setting(const browse_file_view_state& page, const std::string* setting);
