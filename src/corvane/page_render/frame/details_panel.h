// The details panel beside the history: what it shows for the selection and mode (the commit
// dialog, the search banner, a commit's details, blame, a file of a commit's tree), keyed so that
// a new subject replaces the content, in a lazy container that keeps the old picture until the
// new content is ready or its wait has passed.
#pragma once

#include "corvane/page_render/frame/page_keys.h"
#include "corvane/page_render/frame/page_render_call.h"
#include "ui/builders/protocol/control_builder.h"

#include <memory>

struct repository_subscription;

// The key of the content for the selection and mode.
details_key make_details_key(selection_reads page);

// The parts of the page the panel's readiness reads.
using details_ready_reads =
    page_parts<const browse_mode_state, const browse_history_state, const browse_layout_state,
               const browse_working_state, const browse_repository_state, const browse_delivered_state>;
// Whether the data the details need has arrived; `wanted` is what the page subscribes to now.
bool details_ready(details_ready_reads page, const repository_subscription& wanted);
// How long the panel keeps the old picture at most, in milliseconds.
int32_t
details_wait_ms(page_parts<const browse_mode_state, const browse_history_state, const browse_layout_state,
                           const browse_working_state, const browse_repository_state>
                    page);

// The node lane of the commit's row in the shown history; 0 when the commit has no row.
int32_t history_lane_of(const browse_mode_state& mode, const browse_history_state& history,
                        const ostrel::object_id& commit);

// The content, keyed (but the blame mode's empty panel, which is a bare placeholder).
std::unique_ptr<control_builder> render_details_content(const page_render_call& call);
// The content in its themed lazy container, shown once the deliveries of `wanted` that the content
// waits for have arrived.
std::unique_ptr<control_builder> render_details_panel(const page_render_call& call,
                                                      const repository_subscription& wanted);
