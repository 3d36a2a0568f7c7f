// The history table of the repository page: one row per commit with its graph lanes and ref
// badges, the working-directory row on top in the history mode, the end-of-list row below
// search and blame results; and the ref badges of one commit, which the commit details share.
#pragma once

#include "corvane/browse/model/browse_page_message.h"
#include "corvane/browse/records/page_parts.h"

#include <cstdint>
#include <memory>

struct browse_page_changes;
struct repo_client_context;
class control_builder;
class commit_annotations_builder;
namespace ostrel {
struct object_id;
}

// The parts of the page the table reads: its rows and selection with the graph, the commits' refs
// and reads, the dates' settings, the working directory's row, and what the rows' menu reads.
using history_table_reads =
    page_parts<const browse_history_state, const browse_mode_state, const browse_refs_state,
               const browse_repository_state, const browse_delivered_state, const browse_location_state,
               const browse_working_state>;
std::unique_ptr<control_builder> render_history_table(history_table_reads page,
                                                      const repo_client_context& context,
                                                      const browse_page_changes& changes,
                                                      const browse_page_post& post);

// The badges of the commit: local and remote branches shown in the history (and a detached
// HEAD) when `branches`, its tags when `tags`, the stash mark when `stash`; coloured by `lane`.
// The parts of the page a commit's badges read.
struct annotation_reads {
    const browse_refs_state& refs;             // the shown branches, the stashes, hidden tags
    const browse_repository_state& repository; // HEAD
    const browse_mode_state& mode;             // the graph's tags
};
std::unique_ptr<commit_annotations_builder> annotations_for(const annotation_reads& page,
                                                            const ostrel::object_id& commit, bool branches,
                                                            bool tags, bool stash, int32_t lane);
