#include "ui/window/factory/dialog_box_window.h"

#include "core/base/log.h"
#include "platform/px_appearance.h"
#include "platform/px_input.h"
#include "platform/px_platform.h"
#include "platform/px_window.h"
#include "ui/window/dialog/dialog_box_control.h"
#include "ui/window/factory/default_window_factory.h"
#include "ui/window/impl/window_impl.h"

#include <optional>
#include <vector>

namespace {

// Hears the close box and the window going away under the dialog.
class dialog_owner final : public window_handler {
public:
    std::optional<int> answer;
    bool destroyed = false;

    void close_request(std::function<void(bool)> reply) override {
        if (!answer)
            answer = -1;
        // The dialog destroys its window itself once the loop is back.
        reply(false);
    }
    void window_destroyed(window&) override {
        destroyed = true;
        if (!answer)
            answer = -1;
    }
};

// A box looks like the window it belongs to: its owner's dark or light look; an ownerless one (the
// folder picker's) that of the window holding the keyboard, else of the first window a theme set a
// look on, else the desktop's.
bool dialog_looks_dark(px_window_t* owner) {
    if (owner)
        return px_window_is_dark(owner);
    const std::vector<px_window_t*> windows = px_windows();
    for (px_window_t* each : windows)
        if (px_window_has_focus(each))
            return px_window_is_dark(each);
    for (px_window_t* each : windows)
        if (px_title_bar_style(each) != px_title_bar_style_system)
            return px_window_is_dark(each);
    return px_window_is_dark(nullptr);
}

} // namespace

void install_dialog_box_hook() {
    px_set_dialog_box_hook(show_dialog_window);
}

int show_dialog_window(px_window_t* owner, px_dialog_box& box) {
    dialog_owner handler;
    const bool dark = dialog_looks_dark(owner);
    SP<dialog_box_control> root(new dialog_box_control(
        box,
        [&handler](int index) {
            if (!handler.answer)
                handler.answer = index;
        },
        dark));
    const vec2 size = root->preferred_size();
    // Dialog windows take no key or pointer bindings: the box handles its own keys.
    default_window_factory factory(nullptr, nullptr, nullptr);
    // An owner that is one of our windows parents the dialog, which disables it meanwhile.
    window* parent = owner ? dynamic_cast<window_impl*>(px_event_handler(owner)) : nullptr;
    const uint32_t flags = px_window_dialog | px_window_modal | px_window_fixed_size;
    window* w = factory.create_window(parent, size.x, size.y, box.title.c_str(), flags, root.get());
    if (!w)
        return -1;
    // A child window starts with its parent's tables: the owner's shortcuts must not act in the box.
    w->set_key_bindings(nullptr);
    w->set_pointer_bindings(nullptr);
    w->set_scroll_bar_bindings(nullptr);
    w->set_handler(&handler);
    if (px_window_t* native = w->native_window())
        px_set_title_bar_style(native, dark ? px_title_bar_style_dark : px_title_bar_style_light);
    w->show();
    px_set_focus(w->native_window());
    bool focus_asked = false;
    px_run_nested_loop([&] {
        // Without a window manager the focus can only move once the window is mapped, which its
        // first paint shows.
        if (!focus_asked && root->painted() && !handler.destroyed) {
            focus_asked = true;
            px_set_focus(w->native_window());
        }
        return handler.answer.has_value();
    });
    if (!handler.destroyed)
        px_destroy_window(w->native_window());
    return handler.answer.value_or(-1);
}
