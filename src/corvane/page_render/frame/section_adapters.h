// Adapters from the page's render call to the section renderers that live in the views and builder
// libraries: each hands one renderer what it needs from the call, at its place in the tree;
// wrappers pass their content through when the tab lacks what they need.
#pragma once

#include "corvane/page_render/frame/page_render_call.h"
#include "corvane/page_render/frame/side_bar_sections.h"
#include "ui/builders/protocol/control_builder.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class commit_annotations_builder;

// The badges the commit details show for a commit: its branches (and a detached HEAD), and its
// tags; coloured by the lane of the commit's history row.
// std::function for each: one question, answered from the page by a lambda.
struct commit_badge_functions {
    std::function<std::unique_ptr<commit_annotations_builder>(const ostrel::object_id&)> branches;
    std::function<std::unique_ptr<commit_annotations_builder>(const ostrel::object_id&)> tags;
};

// Header.
std::unique_ptr<control_builder> render_merge_tool_header(const page_render_call& call);
// Overlays.
std::unique_ptr<control_builder> render_command_palette(const page_render_call& call);
std::unique_ptr<control_builder> render_command_history(const page_render_call& call);
// Body.
std::unique_ptr<control_builder> render_merge_tool(const page_render_call& call);
std::unique_ptr<basic_control_builder> render_console(const page_render_call& call);
std::unique_ptr<control_builder> wrap_automatic_diff_style(const page_render_call& call,
                                                           std::unique_ptr<control_builder> details);
// Details.
std::unique_ptr<control_builder> render_search_message_banner(const page_render_call& call);
std::unique_ptr<control_builder> render_commit_dialog(const page_render_call& call, bool message_at_top);
