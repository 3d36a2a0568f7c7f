// The page's side-bar columns and details tab bars: the views' renderers given the page, the tab's
// services and the bodies of the side bar's tabs.
#pragma once

#include "corvane/page_render/frame/page_render_call.h"
#include "corvane/views/tabs/side_bar_tabs.h"
#include "ui/builders/protocol/control_builder.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One column of the side bar: its tabs' modes, their commands and the column's theme class.
struct side_bar_column {
    int32_t column = 0;
    std::vector<side_bar_tab_kind> modes;
    std::vector<std::string> tab_commands;
    const char* theme_class = nullptr;
    uint64_t default_width = 0;
};

std::unique_ptr<control_builder> render_side_bar_with_tabs(const page_render_call& call,
                                                           const side_bar_column& column);
std::unique_ptr<control_builder> render_commit_dialog_tabs(const page_render_call& call);
// The tabs of the selected commit's changed files (all of them, whatever a search matched).
std::unique_ptr<control_builder> render_commit_details_tabs(const page_render_call& call);
