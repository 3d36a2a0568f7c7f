// Making a window: native window, window, aspects, binding tables, root control.
#include "ui/window/factory/default_window_factory.h"

#include <initializer_list>
#include <memory>

#include "core/base/color.h"
#include "core/base/log.h"
#include "platform/px_platform.h"
#include "platform/px_window.h"
#include "platform/window/key_binding.h"
#include "ui/controls/tree/control.h"
#include "ui/controls/tree/control_message.h"
#include "ui/controls/tree/dispatch.h"
#include "ui/window/aspects/window_hover_aspect.h"
#include "ui/window/aspects/window_tooltip_aspect.h"
#include "ui/window/factory/dialog_box_window.h"
#include "ui/window/impl/dummy_px_window_event_handler.h"
#include "ui/window/impl/window_basic_aspect.h"
#include "ui/window/impl/window_drag_enabler.h"
#include "ui/window/impl/window_impl.h"
#include "ui/window/impl/window_input_automata_aspect.h"
#include "ui/window/impl/window_pointer_automata_aspect.h"
#include "ui/window/menu/menu_windows.h"

namespace {

// Opaque white: the background of a window whose root control gives no colour.
constexpr rgba8 default_background{0xFFFFFFFFu};

// A window's aspects, one place each, in the order every event is offered to them. An empty place
// is skipped.
struct window_aspect_set {
    std::unique_ptr<window_aspect> drag_enabler;
    std::unique_ptr<window_aspect> tool_tip;
    std::unique_ptr<window_aspect> hover;
    std::unique_ptr<window_aspect> basic;
    std::unique_ptr<window_aspect> input_automata;
    std::unique_ptr<window_aspect> pointer_automata;
};

// Moves the filled places into the window. The list below fixes the order in which aspects are
// offered events, whatever order they were built in.
void append_in_order(window_impl& w, window_aspect_set& set) {
    for (std::unique_ptr<window_aspect>* place : {&set.drag_enabler, &set.tool_tip, &set.hover, &set.basic,
                                                  &set.input_automata, &set.pointer_automata}) {
        if (*place)
            w.add_aspect(std::move(*place));
    }
}

} // namespace

// The tables may be null, and are then handed on as null to parentless windows. show_dialog_window
// builds a factory of its own, so this body, hooks included, runs again for each box shown.
default_window_factory::default_window_factory(key_binding_table* key_bindings,
                                               pointer_binding_table* pointer_bindings,
                                               pointer_binding_table* scroll_bar_bindings)
    : default_key_bindings_(key_bindings), default_pointer_bindings_(pointer_bindings),
      default_scroll_bar_bindings_(scroll_bar_bindings),
      timers_(std::make_shared<work_queue_timer_scheduler>(px_main_queue)) {
    // A program that makes windows gets the platform's message boxes, prompts and menus drawn as
    // windows of its own.
    install_dialog_box_hook();
    install_menu_windows();
}

default_window_factory::~default_window_factory() = default;

// The order matters: the native window comes first, then the window attached over it, its aspects,
// its binding tables, and last the root, whose layout needs the finished window. The result is
// null only when the native window cannot be made.
window* default_window_factory::create_window(window* parent, double width, double height, const char* title,
                                              uint32_t flags, control* root) {
    // The dummy handler stands in until attach below puts a window over the native one, so events
    // sent during creation are dropped.
    px_window_t* native = px_create_window(std::make_unique<dummy_px_window_event_handler>(),
                                           parent ? parent->native_window() : nullptr, width, height, title,
                                           default_background, flags | base_flags);
    if (!native) {
        log_stream() << "px_create_window failed";
        return nullptr;
    }
    // The native record owns the window from here on.
    window_impl* w = window_impl::attach(native, root);

    window_aspect_set aspects;
    aspects.drag_enabler = std::make_unique<window_drag_enabler>(*w);
    aspects.tool_tip = std::make_unique<window_tooltip_aspect>(*w, timers_, *this, popup_flags);
    auto pointer_automata = std::make_unique<window_pointer_automata_aspect>(*w);
    // The callback lets a key binding with a context rule ask the focus chain whether the rule
    // holds.
    auto input_automata = std::make_unique<window_input_automata_aspect>(*w, &query_key_binding_context);
    auto hover = std::make_unique<window_hover_aspect>(*w, timers_);
    auto basic = std::make_unique<window_basic_aspect>(*w);
    // These four were built in a different order from the one they hear events in; the named
    // places put each where append_in_order expects it.
    aspects.hover = std::move(hover);
    aspects.basic = std::move(basic);
    aspects.input_automata = std::move(input_automata);
    aspects.pointer_automata = std::move(pointer_automata);
    append_in_order(*w, aspects);

    // A child copies the table pointers its parent has now, so a later set call on the parent does
    // not reach it. The factory's defaults serve parentless windows only: a parent with null
    // tables gives its child null tables.
    if (parent) {
        w->set_key_bindings(parent->key_bindings());
        w->set_pointer_bindings(parent->pointer_bindings());
        w->set_scroll_bar_bindings(parent->scroll_bar_bindings());
    } else {
        w->set_key_bindings(default_key_bindings_);
        w->set_pointer_bindings(default_pointer_bindings_);
        w->set_scroll_bar_bindings(default_scroll_bar_bindings_);
    }

    // The root must know its window before it is laid out. Its bounds come from the client size
    // the native window really has, which may differ from the width and height asked for.
    if (root) {
        root->set_window(w);
        const vec2 size = px_get_client_size(native);
        root->set_bounds({0, 0, size.x, size.y});
        root->update_layout();
    }
    return w;
}

// Sends the rule along the focus chain as a query; a non-null result means a control took it. A
// window without a root has no chain, so no rule holds there.
bool query_key_binding_context(window& w, const context_rule& rule) {
    control* root = w.get_root_control();
    if (!root)
        return false;
    control_message message;
    message.query = &rule;
    return dispatch_focus_message(message_kind::query_context, message, *root) != nullptr;
}
