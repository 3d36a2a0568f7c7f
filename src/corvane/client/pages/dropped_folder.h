// A folder dropped from the file manager onto a page opens as a repository.
#pragma once

#include "platform/px_event.h"

class control;

// For a file-drop event: runs "open_repository" with the dropped path through the process-wide menu
// delegate for the control's window, and answers true. Any other event: false.
bool open_dropped_folder(control& target, const px_event_t& event);
