// Status texts through the process's notification manager.
#include "text/view/clipboard/status_text.h"

#include "core/text/substring.h"
#include "text/view/notify/notification_manager.h"
#include "ui/resources/settings_loader/notification_target.h"

// Words a count, so that "Copied ", 2 and "character" give "Copied 2 characters", and hands such
// texts to the notification manager.
std::string counted_text(const char* prefix, int64_t count, const char* noun) {
    std::string text = prefix;
    text += std::to_string(count);
    text += ' ';
    text += noun;
    if (count != 1)
        text += 's';
    return text;
}

void post_status(const std::string& text) {
    // The cast gives null for no target or one of another type, and the text is then dropped.
    if (auto* manager = dynamic_cast<NotificationManager*>(process_notification_target()))
        manager->statusMessage(substring(text));
}
