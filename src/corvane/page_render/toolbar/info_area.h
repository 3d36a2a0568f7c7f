// The middle of the tool bar: the current branch, or the running or failed git command, with the
// git output button, the diverged button and the failed command's output popup.
#pragma once

#include "corvane/browse/model/browse_page_message.h"
#include "corvane/browse/records/page_parts.h"
#include "ui/builders/info/info_area_builder.h"

#include <memory>

struct repo_client_context;

// The status line waits this long before it shows a running command.
inline constexpr uint32_t running_line_delay_ms = 300;

// The parts of the page the area reads: the commands run, the branch and its upstream, the
// diverged banner.
using info_area_reads = page_parts<const browse_command_history_state, const browse_repository_state,
                                   const browse_refs_state, const browse_navigation_state>;
std::unique_ptr<info_area_builder> render_info_area(info_area_reads page, const repo_client_context& client,
                                                    const browse_page_post& post);
