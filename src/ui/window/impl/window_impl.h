// The one implementation of window: it owns the aspects that turn platform events into control
// messages, runs the state, layout and paint passes of its control tree, drives animations and
// closes through a weak handle. It is also the native window's event handler, so the native record
// owns it and deletes it after the destroy event.
#pragma once

#include <memory>
#include <vector>

#include "core/memory/ref_counted.h"
#include "core/memory/weak_receiver.h"
#include "platform/px_window_event_handler.h"
#include "ui/controls/tree/control.h"
#include "ui/controls/tree/window.h"

class window_aspect;
class window_basic_aspect;
class window_drag_enabler;
class window_input_automata_aspect;
class window_pointer_automata_aspect;

// Main thread only.
class window_impl final : public window, public px_window_event_handler {
public:
    // Makes the window of a native window: it replaces the placeholder handler, so the native
    // record owns it from here on, and joins window_list. The root is held but not attached: the
    // caller attaches it.
    static window_impl* attach(px_window_t* native, control* root);
    ~window_impl() override;

    // --- window ---
    void set_handler(window_handler* handler) override { handler_ = handler; }
    px_window_event_handler* event_handler() override { return this; }
    void show() override;
    void close() override;
    void invalidate(rect& area) override;
    void invalidate_all() override;
    void begin_drag(drag_handler* handler) override;
    void end_drag() override;
    bool is_dragging() override;
    void invalidate_drag_rects() override;
    void set_drag_root(control* root) override;
    void start_internal_drag(control& image, window_factory* factory, internal_drag_drop_source& source,
                             SP<ref_counted> payload, vec2 pointer, vec2 grab_offset) override;
    void set_root_control(control* root) override;
    control* get_root_control() override { return root_.get(); }
    void add_animation(control* c) override;
    void remove_animation(control* c) override;
    px_window_t* native_window() override { return native_; }
    void reset_key_sequence() override;
    bool has_focus() override;
    void content_moved(const rect& from, const rect& to) override;
    void set_key_bindings(key_binding_table* table) override { key_bindings_ = table; }
    key_binding_table* key_bindings() override { return key_bindings_; }
    void set_pointer_bindings(pointer_binding_table* table) override { pointer_bindings_ = table; }
    pointer_binding_table* pointer_bindings() override { return pointer_bindings_; }
    void set_scroll_bar_bindings(pointer_binding_table* table) override { scroll_bar_bindings_ = table; }
    pointer_binding_table* scroll_bar_bindings() override { return scroll_bar_bindings_; }
    void set_popup_control(control* popup) override { popup_control_ = popup; }
    control* popup_control() override { return popup_control_.get(); }

    // --- px_window_event_handler ---
    bool handle_event(px_event_t* event) override;
    void paint(px_render_context* context, const rect& dirty, const rect* dirty_rects, int count) override;
    void layout() override;
    void layout_frame() override;
    bool query_owner() override;
    void close_request(std::function<void(bool)> reply) override;
    int cursor_at(vec2 point) override;
    void drag_enter(px_drag_result& result, vec2 point, const std::vector<std::string>& types,
                    int allowed_effects) override;
    void drag_over(px_drag_result& result, vec2 point, const std::vector<std::string>& types,
                   int allowed_effects) override;
    void drag_leave() override;
    int drop(vec2 point, px_drag_drop_data* data) override;
    void on_frame(double time) override;
    px_input_client* input_client() override;

    // --- Set up by the factory and the aspects ---

    // Events are offered to the aspects in the order they were added; the window owns them. The
    // aspects the window itself calls on (basic, drag enabler, input and pointer automata) are
    // found here as they are added, and forgotten together when the window goes.
    void add_aspect(std::unique_ptr<window_aspect> aspect);
    window_basic_aspect* basic_aspect() const { return basic_aspect_; }
    window_drag_enabler* drag_enabler() const { return drag_enabler_; }
    window_input_automata_aspect* input_aspect() const { return input_aspect_; }
    window_pointer_automata_aspect* pointer_aspect() const { return pointer_aspect_; }
    window_handler* handler() const { return handler_; }
    // The active internal drag's handler, or none.
    drag_handler* active_drag();

    // Advances every animated control to the time (seconds); a control with nothing left running
    // leaves the list.
    void step_animations(double time);
    // The 8 ms animation timer's tick, used when frames are not paced.
    void animation_timer_callback();
    // Starts the animation clock (paced frames, else the 8 ms timer) unless it runs already.
    void setup_animation();

private:
    window_impl(px_window_t* native, control* root);

    void run_passes(bool frame);
    void run_state_passes();
    void post_animation_timer();
    void tick_drag(double time);
    void dump_control_tree(vec2 point);

    window_handler* handler_ = nullptr;
    px_window_t* native_;
    SP<control> root_;
    window_drag_enabler* drag_enabler_ = nullptr;
    window_pointer_automata_aspect* pointer_aspect_ = nullptr;
    window_input_automata_aspect* input_aspect_ = nullptr;
    window_basic_aspect* basic_aspect_ = nullptr;
    std::vector<std::unique_ptr<window_aspect>> aspects_;
    // Not owned: the resource loader owns the tables.
    key_binding_table* key_bindings_ = nullptr;
    pointer_binding_table* pointer_bindings_ = nullptr;
    pointer_binding_table* scroll_bar_bindings_ = nullptr;
    SP<control> popup_control_;
    bool closing_ = false;
    bool animation_clock_armed_ = false;
    bool state_cap_logged_ = false;
    // Holds no references.
    std::vector<control*> animated_;
    weak_receiver<window_impl> weak_;
};
