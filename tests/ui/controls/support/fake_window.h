// A window for control tests: records invalidations, animated controls, focus notices and content
// moves; its focus and native window are set by the test.
#pragma once

#include <algorithm>
#include <utility>
#include <vector>

#include "ui/controls/tree/control.h"
#include "ui/controls/tree/window.h"

// Overrides that the tests read back append to public vectors or count; most others do nothing or
// return null or false. The window holds references to its root and popup but only plain pointers
// to the animated controls.
class fake_window : public window {
public:
    // A test may hold the root longer than this window, so the root is detached first and keeps no
    // pointer to a destroyed window.
    ~fake_window() override {
        if (root_)
            root_->set_window(nullptr);
    }

    std::vector<rect> invalidated;
    std::vector<control*> animated;
    int focus_notices = 0;
    std::vector<std::pair<rect, rect>> moves;
    bool focused = true;
    px_window_t* native = nullptr;

    // Leaves animated as it is: that list mirrors which controls are registered now, not what
    // happened since the last clear.
    void clear_records() {
        invalidated.clear();
        moves.clear();
        focus_notices = 0;
    }

    void set_handler(window_handler*) override {}
    px_window_event_handler* event_handler() override { return nullptr; }
    void show() override {}
    void close() override {}
    void invalidate(rect& area) override {
        // An area without width or height leaves no record, for example {5, 5, 5, 9}.
        if (area.x0 < area.x1 && area.y0 < area.y1)
            invalidated.push_back(area);
    }
    void invalidate_all() override {}
    void begin_drag(drag_handler*) override {}
    void end_drag() override {}
    bool is_dragging() override { return false; }
    void invalidate_drag_rects() override {}
    void set_drag_root(control*) override {}
    // Internal drags are tested on the window library's own windows.
    void start_internal_drag(control&, window_factory*, internal_drag_drop_source&, SP<ref_counted>, vec2,
                             vec2) override {}
    // Holds the root and attaches it, as the real window does.
    void set_root_control(control* root) override {
        // The old root is detached before the assignment below, which may drop the last reference
        // to it.
        if (root_)
            root_->set_window(nullptr);
        root_ = root;
        if (root_)
            root_->set_window(this);
    }
    control* get_root_control() override { return root_.get(); }
    void add_animation(control* c) override { animated.push_back(c); }
    void remove_animation(control* c) override {
        // Takes out one entry per call: add_animation keeps duplicates, so a control added twice
        // stays listed once. An unlisted control is ignored.
        auto found = std::find(animated.begin(), animated.end(), c);
        if (found != animated.end())
            animated.erase(found);
    }
    px_window_t* native_window() override { return native; }
    // A focus notice is a call that resets the key sequence.
    void reset_key_sequence() override { ++focus_notices; }
    bool has_focus() override { return focused; }
    void content_moved(const rect& from, const rect& to) override { moves.emplace_back(from, to); }
    void set_key_bindings(key_binding_table*) override {}
    key_binding_table* key_bindings() override { return nullptr; }
    void set_pointer_bindings(pointer_binding_table*) override {}
    pointer_binding_table* pointer_bindings() override { return nullptr; }
    void set_scroll_bar_bindings(pointer_binding_table*) override {}
    pointer_binding_table* scroll_bar_bindings() override { return nullptr; }
    // Held but not attached: unlike the root, the popup gets no set_window call.
    void set_popup_control(control* popup) override { popup_ = popup; }
    control* popup_control() override { return popup_.get(); }

private:
    SP<control> root_;
    SP<control> popup_;
};
