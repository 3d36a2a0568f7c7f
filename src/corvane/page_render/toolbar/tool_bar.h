// The header strip of a repository tab: navigation, stash, the information area, search, more
// actions, pull and push; below it the diverged banner and, in search mode, the search bar.
#pragma once

#include "corvane/page_render/frame/page_render_call.h"
#include "ui/builders/protocol/control_builder.h"

#include <memory>
#include <string>

class browse_page;

// What Push would run, as its tool tip says it.
std::string push_tool_tip(const browse_page& page);

std::unique_ptr<control_builder> render_tool_bar(const page_render_call& call);
