#include "ui/window/dialog/dialog_box_window.h"

#include "core/base/log.h"
#include "platform/px_input.h"
#include "platform/px_platform.h"
#include "platform/px_window.h"
#include "ui/window/dialog/dialog_box_control.h"
#include "ui/window/factory/default_window_factory.h"
#include "ui/window/impl/window_impl.h"

#include <optional>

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

} // namespace

void install_dialog_box_hook() {
    px_set_dialog_box_hook(show_dialog_window);
}

int show_dialog_window(px_window_t* owner, px_dialog_box& box) {
    dialog_owner handler;
    SP<dialog_box_control> root(new dialog_box_control(box, [&handler](int index) {
        if (!handler.answer)
            handler.answer = index;
    }));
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
