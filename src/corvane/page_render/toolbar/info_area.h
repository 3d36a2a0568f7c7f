// The middle of the tool bar: the current branch, or the running or failed git command, with the
// git output button, the diverged button and the failed command's output popup.
#pragma once

#include "corvane/browse/model/browse_page_message.h"
#include "ui/builders/info/info_area_builder.h"

#include <memory>

class browse_page;
struct repo_client_context;

// The status line waits this long before it shows a running command.
inline constexpr uint32_t running_line_delay_ms = 300;

std::unique_ptr<info_area_builder>
render_info_area(const browse_page& page, const repo_client_context& client, const browse_page_post& post);
