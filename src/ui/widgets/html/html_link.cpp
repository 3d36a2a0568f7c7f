// Following a clicked link: commands, web addresses and the host's own callback.
#include "ui/widgets/html/html_link.h"

#include "platform/menu/px_menu.h"
#include "platform/px_shell.h"
#include "platform/window/command_string.h"
#include "ui/controls/tree/control.h"
#include "ui/controls/tree/window.h"

namespace {

bool starts_with(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

} // namespace

// Reads event.button, so the event has to be a mouse button event. A command runs first and
// on_link still hears the same target afterwards.
void follow_html_link(control& from, const std::string& target, const px_event_t& event, bool run_commands,
                      const std::function<void(substring target)>& on_link) {
    px_menu_delegate* delegate = px_default_menu_delegate();
    px_window_t* native = from.window() ? from.window()->native_window() : nullptr;
    if (run_commands && starts_with(target, "velv:") && delegate && native) {
        std::string command = target.substr(5);
        // Only a command with a space in it, and so with arguments, is rebuilt with the click's
        // position and modifiers.
        if (command.find(' ') != std::string::npos)
            command = make_event_args(substring(command), event.button.position, event.button.modifiers);
        delegate->run(command.c_str(), native, nullptr, false, false);
    }
    if (on_link) {
        on_link(substring(target));
        return;
    }
    // The prefixes are case-sensitive. A "velv:" link that was not allowed to run matches neither
    // and does nothing.
    if (starts_with(target, "http://") || starts_with(target, "https://"))
        px_shell_open(target);
}
