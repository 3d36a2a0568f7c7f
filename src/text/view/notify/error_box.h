// The modal error box of the text engine's messages, and the process's notification manager that
// shows it.
#pragma once

#include "text/view/notify/notification_manager.h"

#include <memory>
#include <string>

// Main thread: a message box owned by no window.
void show_error_box(const std::string& text);

// Shows error boxes on the platform's main queue, and becomes the process-wide target.
std::unique_ptr<NotificationManager> new_notification_manager(bool silent);
