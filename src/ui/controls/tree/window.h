// The top-level window as controls see it, and the callbacks its owner implements. The
// implementation lives in the window library above the controls.
#pragma once

#include "core/memory/ref_counted.h"
#include "platform/geometry.h"
#include "platform/px_window_owner_queries.h"

class control;
class drag_handler;
class internal_drag_drop_source;
class key_binding_table;
class pointer_binding_table;
class px_window_event_handler;
class window;
class window_factory;
struct px_window_t;

// The window passes its native window's owner queries on to this owner. A listener interface, as the
// owner hears several related notices of its window.
class window_handler : public px_window_owner_queries {
public:
    // The native window is gone; the owner drops the window now.
    virtual void window_destroyed(window& w) = 0;
};

// Main thread. Rectangles are in window units.
class window {
public:
    virtual ~window() = default;

    virtual void set_handler(window_handler* handler) = 0;
    virtual px_window_event_handler* event_handler() = 0;
    virtual void show() = 0;
    virtual void close() = 0;
    // Empty rectangles are ignored; the repainted area is written back, widened to whole units.
    virtual void invalidate(rect& area) = 0;
    virtual void invalidate_all() = 0;
    virtual void begin_drag(drag_handler* handler) = 0;
    virtual void end_drag() = 0;
    virtual bool is_dragging() = 0;
    virtual void invalidate_drag_rects() = 0;
    virtual void set_drag_root(control* root) = 0;
    // Carries an item from this window, under a floating image of `image` made by the factory (none:
    // no image), until a target takes it, it is dropped outside or the drag is cancelled. Every
    // pointer event of the drag reaches this window, wherever the pointer goes. pointer: window
    // coordinates; grab_offset: the pointer inside the image.
    virtual void start_internal_drag(control& image, window_factory* factory,
                                     internal_drag_drop_source& source, SP<ref_counted> payload, vec2 pointer,
                                     vec2 grab_offset) = 0;
    virtual void set_root_control(control* root) = 0;
    virtual control* get_root_control() = 0;
    // A control with running animations; the window advances it about every 8 ms.
    virtual void add_animation(control* c) = 0;
    virtual void remove_animation(control* c) = 0;
    // None before the native window exists and after it is destroyed.
    virtual px_window_t* native_window() = 0;
    // Focus moved: a pending multi-key sequence is abandoned.
    virtual void reset_key_sequence() = 0;
    virtual bool has_focus() = 0;
    // What is drawn under the two rectangles moved; the controls under a resting pointer get a
    // fresh pointer move after the next layout.
    virtual void content_moved(const rect& from, const rect& to) = 0;
    virtual void set_key_bindings(key_binding_table* table) = 0;
    virtual key_binding_table* key_bindings() = 0;
    virtual void set_pointer_bindings(pointer_binding_table* table) = 0;
    virtual pointer_binding_table* pointer_bindings() = 0;
    virtual void set_scroll_bar_bindings(pointer_binding_table* table) = 0;
    virtual pointer_binding_table* scroll_bar_bindings() = 0;
    // The popup shown over this window's controls, kept until the popup withdraws it (null).
    virtual void set_popup_control(control* popup) = 0;
    virtual control* popup_control() = 0;
};
