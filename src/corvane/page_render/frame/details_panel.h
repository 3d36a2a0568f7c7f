// The details panel beside the history: what it shows for the selection and mode (the commit
// dialog, the search banner, a commit's details, blame, a file of a commit's tree), keyed so that
// a new subject replaces the content, in a lazy container that keeps the old picture until the
// new content is ready or its wait has passed.
#pragma once

#include "corvane/page_render/frame/page_keys.h"
#include "corvane/page_render/frame/page_render_call.h"
#include "ui/builders/protocol/control_builder.h"

#include <memory>

class browse_mode_state;
struct browse_history_state;

// The key of the content for the selection and mode.
details_key make_details_key(const browse_page& page);

// Whether the data the details need has arrived.
bool details_ready(const browse_page& page);
// How long the panel keeps the old picture at most, in milliseconds.
int32_t details_wait_ms(const browse_page& page);

// The node lane of the commit's row in the shown history; 0 when the commit has no row.
int32_t history_lane_of(const browse_mode_state& mode, const browse_history_state& history,
                        const ostrel::object_id& commit);

// The content, keyed (but the blame mode's empty panel, which is a bare placeholder).
std::unique_ptr<control_builder> render_details_content(const page_render_call& call);
// The content in its themed lazy container.
std::unique_ptr<control_builder> render_details_panel(const page_render_call& call);
