// Makes windows: the native window, the window over it and its aspects, with the binding tables of
// the parent window or the factory's defaults.
#pragma once

#include <cstdint>
#include <memory>

#include "core/concurrency/timer.h"
#include "ui/window/impl/window_factory.h"

class key_binding_table;
class pointer_binding_table;
struct context_rule;

// Main thread only; lives for the whole run.
class default_window_factory final : public window_factory {
public:
    // The tables are not owned: the resource loader owns them.
    default_window_factory(key_binding_table* key_bindings, pointer_binding_table* pointer_bindings,
                           pointer_binding_table* scroll_bar_bindings);
    ~default_window_factory() override;

    window* create_window(window* parent, double width, double height, const char* title, uint32_t flags,
                          control* root) override;

    // The delays of the hover and tool-tip aspects, on the main queue. Every window's aspects share
    // it, so a window that outlives the factory still cancels its delays on a live scheduler.
    timer_scheduler& timers() { return *timers_; }

    // Or-ed into the creation flags of tool-tip windows.
    uint32_t popup_flags = 0;
    // Or-ed into the creation flags of every window made from now on (px_window_opengl).
    uint32_t base_flags = 0;

private:
    key_binding_table* default_key_bindings_;
    pointer_binding_table* default_pointer_bindings_;
    pointer_binding_table* default_scroll_bar_bindings_;
    std::shared_ptr<work_queue_timer_scheduler> timers_;
};

// Whether a control of the window's focus chain takes the key-binding context rule.
bool query_key_binding_context(window& w, const context_rule& rule);
