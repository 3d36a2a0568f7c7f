// The repository window's merge view of one conflicted file: the merge tool with its header, the
// labels and subjects of the two sides, and the messages its actions post to the page.
#pragma once

#include "corvane/browse/model/browse_page_message.h"
#include "ostrel/layout/repository_files.h"
#include "ui/builders/protocol/control_builder.h"

#include <memory>
#include <string>
#include <vector>

class browse_mode_state;
struct browse_commit_message_state;
struct browse_delivered_state;
struct browse_location_state;
struct browse_repository_state;
class text_control_environment;
class timer_scheduler;

// "Commit " and HEAD's short id, with " on " and the short ref name when HEAD names a ref.
std::string merge_ours_label(const ostrel::object_id& head, const ostrel::ref_target& head_ref);
// From the merge heads, else the rebase head's ref record; refined by the prepared merge message.
std::string merge_theirs_label(const std::vector<ostrel::object_id>& merge_heads,
                               const ostrel::ref_target& rebase_ref, const std::string& merge_message);
// The working directory and the conflicted path, joined by exactly one '/'.
std::string merge_tool_file_path(const std::string& working_dir, const std::string& path);

// The parts of the page the merge view reads.
struct merge_tool_reads {
    const browse_location_state& location;      // the working directory the tool saves into
    const browse_repository_state& repository;  // HEAD, the merge heads and the rebase head
    const browse_commit_message_state& message; // the merge message git prepared
    const browse_delivered_state& delivered;    // the delivered merges
    const browse_mode_state& mode;              // the conflicted file; the graph for subjects
};

// The merge tool, or the loading indicator while no merge of the file was delivered.
std::unique_ptr<control_builder> render_merge_tool_body(const merge_tool_reads& page,
                                                        text_control_environment* environment,
                                                        const browse_page_post& post);
std::unique_ptr<control_builder> render_merge_tool_bar(const browse_mode_state& page,
                                                       text_control_environment* environment,
                                                       timer_scheduler* timers, const browse_page_post& post);
