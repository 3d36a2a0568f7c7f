// The guard that actions leaving the current view pass while the merge tool is shown.
#pragma once

#include "corvane/browse/model/browse_page_message.h"

class browse_mode_state;

// Outside the merge tool, posts the message at once. In it, asks "Abandon changes?" first and
// posts the message only when the user chooses to abandon them; Cancel posts nothing.
void confirm_leave_merge_tool(const browse_mode_state& page, const browse_page_post& post,
                              browse_page_message message);
