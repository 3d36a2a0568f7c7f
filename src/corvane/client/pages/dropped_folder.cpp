// Turning a dropped path into the command that opens it.
#include "corvane/client/pages/dropped_folder.h"

#include "core/json/json_value.h"
#include "platform/menu/menu_item.h"
#include "platform/menu/px_menu.h"
#include "platform/window/command_string.h"
#include "ui/controls/tree/control.h"
#include "ui/controls/tree/window.h"

#include <string>

// Answers true for each file drop, even when there is no menu delegate to run the command, so a
// true answer doesn't prove that a repository was opened.
bool open_dropped_folder(control& target, const px_event_t& event) {
    if (event.kind != px_event_file_drop)
        return false;
    value args = value::make_object();
    // A std::string can't be made from a null pointer, so a drop without a path sends an empty
    // one.
    args.members()["path"] = value(event.drop.path ? event.drop.path : "");
    std::string text;
    format_command_string("open_repository", args, text);
    px_menu_delegate* delegate = px_default_menu_delegate();
    // A control that is in no window passes a null native window.
    px_window_t* native = target.window() ? target.window()->native_window() : nullptr;
    if (delegate)
        delegate->run(text.c_str(), native, nullptr, false, false);
    return true;
}
