// The header strip of a repository tab: navigation, stash, the information area, search, more
// actions, pull and push; below it the diverged banner and, in search mode, the search bar.
#pragma once

#include "corvane/page_render/frame/page_render_call.h"
#include "ui/builders/protocol/control_builder.h"

#include <memory>
#include <string>

struct browse_location_state;
struct browse_refs_state;
struct browse_repository_state;

// What Push would run, as its tool tip says it.
// The parts of the page the push button reads.
struct push_reads {
    const browse_repository_state& repository; // the branch HEAD names
    const browse_refs_state& refs;             // the remotes
    const browse_location_state& location;     // the branch's configured remote
};
std::string push_tool_tip(const push_reads& page);

std::unique_ptr<control_builder> render_tool_bar(const page_render_call& call);
