/*
 * Builds a native window whose events pass through a single aspect to a function the caller
 * supplies. The window is created with a placeholder handler, then a window_impl is attached to
 * it, and only after that are the aspect added and the root control sized and laid out. From then
 * on a resize is handled by the aspect itself, while other events go to the function, whose answer
 * decides whether they are consumed.
 */
#include "ui/window/menu/menu_window.h"

#include "core/base/color.h"
#include "platform/px_event.h"
#include "platform/px_window.h"
#include "ui/controls/tree/control.h"
#include "ui/window/impl/dummy_px_window_event_handler.h"
#include "ui/window/impl/window_aspect.h"
#include "ui/window/impl/window_impl.h"

#include <memory>
#include <utility>
#include <vector>

namespace {

class menu_event_aspect final : public window_aspect {
public:
    menu_event_aspect(window_impl& window, menu_event_function on_event)
        : window_(window), on_event_(std::move(on_event)) {}

    bool handle_event(px_event_t* event) override {
        // A resize is consumed here, with or without a root control, so the caller's function does
        // not see it and need not refit the root.
        if (event->kind == px_event_resized) {
            if (control* root = window_.get_root_control()) {
                const vec2 size = px_get_client_size(window_.native_window());
                root->set_bounds({0, 0, size.x, size.y});
            }
            window_.invalidate_all();
            return true;
        }
        return on_event_(window_.native_window(), *event);
    }

private:
    window_impl& window_;
    menu_event_function on_event_;
};

} // namespace

window_impl* make_menu_window(px_window_t* parent, double width, double height, uint32_t flags, control* root,
                              menu_event_function on_event) {
    px_window_t* native = px_create_window(std::make_unique<dummy_px_window_event_handler>(), parent, width,
                                           height, "", rgba8{0xFFFFFFFFu}, flags);
    if (!native)
        return nullptr;
    // The native record owns the window from here on.
    window_impl* w = window_impl::attach(native, root);
    w->add_aspect(std::make_unique<menu_event_aspect>(*w, std::move(on_event)));
    root->set_window(w);
    // The size is read back from the native window, so the root fills the client area it really
    // has, even if that differs from width and height.
    const vec2 size = px_get_client_size(native);
    root->set_bounds({0, 0, size.x, size.y});
    root->update_layout();
    return w;
}
