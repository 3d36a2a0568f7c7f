// The details of the selected commit as the page shows them: the page's data gathered for the
// commit details view.
#pragma once

#include "corvane/page_render/frame/page_render_call.h"
#include "corvane/page_render/frame/section_adapters.h"
#include "ostrel/objects/object_id.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ostrel {
struct diff_summary_entry;
}

// The commit of history row `row` compared with base; summary is its list of changed files, null
// while not loaded. The commit's record must be loaded.
std::unique_ptr<control_builder> render_commit_details(const page_render_call& call, int32_t row,
                                                       const ostrel::object_id& base,
                                                       const std::vector<ostrel::diff_summary_entry>* summary,
                                                       const commit_badge_functions& badges);
