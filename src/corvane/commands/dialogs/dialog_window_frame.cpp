// The dialogs' keys, commands and window.
#include "corvane/commands/dialogs/dialog_window_frame.h"

#include "platform/pixel_snap.h"
#include "platform/px_event.h"
#include "platform/px_input.h"
#include "platform/px_window.h"
#include "ui/controls/commands/bound_command.h"
#include "ui/controls/tree/focus_navigation.h"
#include "ui/controls/tree/window.h"
#include "ui/widgets/title_bar/title_bar_control.h"
#include "ui/window/impl/window_factory.h"

#include <algorithm>

// Gives the dialogs their common behaviour: keys are caught before the fields see them, and both
// Escape and the close commands end in close_window. A derived dialog supplies only apply, which
// Enter calls and which must close the window itself when it is done. show_dialog_window measures
// the finished dialog, so its content has to be in place before that call.
dialog_window_frame::dialog_window_frame() {
    set_class("dialog window");
}

bool dialog_window_frame::preview_event(const px_event_t& event) {
    control* moved = nullptr;
    // Goes first, so a key used to move the focus gets no further.
    if (handle_tab_navigation(*this, event, &moved))
        return true;
    if (event.kind != px_event_key)
        return false;
    switch (event.key.key_code) {
    case px_key_enter:
    case px_key_keypad_enter:
        // The release of the key that applied is taken too, so the owner does not see it.
        if (event.key.down)
            apply();
        return true;
    case px_key_escape:
        if (event.key.down)
            close_window();
        return true;
    default:
        return false;
    }
}

void dialog_window_frame::create_commands(std::vector<std::unique_ptr<command>>& list) {
    themed_container_control::create_commands(list);
    // The three names share one action. Each command holds a bare pointer to the dialog and must
    // not be run after the dialog is gone.
    for (const char* name : {"cancel", "close_window", "close"})
        list.push_back(std::make_unique<bound_command>(name, [this] { close_window(); }));
}

void dialog_window_frame::close_window() {
    // Does nothing while the dialog is in no window.
    if (::window* w = window())
        w->close();
}

window* show_dialog_window(dialog_window_frame& dialog, window* parent, window_factory& factory, theme* t,
                           double min_width, const char* title) {
    const SP<control> bar(new title_bar_control(&dialog));
    bar->set_theme(t);
    const measure_result size = dialog.measure({0, 0});
    // With a minimum of 350 and a UI scale of 2, a preferred width of 600 gives 700.
    const double width = std::max(size.preferred.x, ui_scaled(min_width));
    window* w = factory.create_window(parent, width, size.preferred.y, title,
                                      px_window_dialog | px_window_modal, bar.get());
    if (!w)
        return nullptr;
    w->show();
    // The dialog takes the keys at once: Enter and Escape are its own.
    px_set_focus(w->native_window());
    return w;
}
