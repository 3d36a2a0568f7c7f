// The error box of the notification manager.
#include "text/view/notify/error_box.h"

#include "platform/px_dialog.h"

void show_error_box(const std::string& text) {
    px_show_error_message(nullptr, text);
}
