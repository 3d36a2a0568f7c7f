// The error box of the notification manager.
#include "text/view/notify/error_box.h"

#include "platform/px_dialog.h"
#include "platform/px_platform.h"

// Connects the notification manager to the platform: its error message box and its main queue.
void show_error_box(const std::string& text) {
    px_show_error_message(nullptr, text);
}

std::unique_ptr<NotificationManager> new_notification_manager(bool silent) {
    auto manager = std::make_unique<NotificationManager>(silent, px_main_queue, show_error_box);
    // The target is a plain pointer that the manager's destructor clears, so the caller must hold
    // on to the returned manager.
    set_process_notification_target(manager.get());
    return manager;
}
