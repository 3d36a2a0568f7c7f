// Tool tips: after the pointer rests on a control that offers one, the control's content shows in a
// small window of its own next to an anchor the control chooses, kept on the monitor. Once one has
// shown, moving to another tool-tip control shows its tip at once (tool-tip mode). It never consumes
// an event.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "core/concurrency/timer.h"
#include "platform/geometry.h"
#include "ui/controls/tree/window.h"
#include "ui/window/impl/window_aspect.h"

class control;
class window_factory;

// Where a tool tip of the size goes for an anchor (both in screen DIP): just below the anchor's
// bottom-left corner, above it when the monitor's bottom would cut it, shifted left to end at the
// monitor's right edge, never above the monitor's top or left of its left edge. Without a monitor,
// just below the anchor.
vec2 tool_tip_position(const rect& anchor, vec2 size, const std::optional<rect>& monitor);

// Main thread only. It handles the tool-tip windows it makes.
class window_tooltip_aspect final : public window_aspect, public window_handler {
public:
    // timers: the factory's, shared so that the destructor cancels on a live scheduler even when
    // the window outlives the factory; the factory makes the tool-tip windows, with its popup flags
    // as they are when a tip shows.
    window_tooltip_aspect(window& w, std::shared_ptr<timer_scheduler> timers, window_factory& factory,
                          const uint32_t& popup_flags);
    ~window_tooltip_aspect() override;

    bool handle_event(px_event_t* event) override;
    void notify_event(px_event_t* event) override;

    // window_handler of the tool-tip windows.
    void window_destroyed(window& w) override;

    bool in_tip_mode() const { return tip_mode_; }
    window* tip_window() const { return tip_window_; }

private:
    struct target {
        control* hit = nullptr;
        uint64_t key = 0;
    };
    target target_at(vec2 point);
    void pointer_moved(vec2 point);
    // Cancels the pending delay, then runs the check after the delay.
    void arm(void (window_tooltip_aspect::*check)());
    void show_check();
    void leave_check();
    bool rested_long_enough() const;
    void show();
    void hide();
    void close_tip_window();

    window& window_;
    std::shared_ptr<timer_scheduler> timers_;
    SP<ref_counted> tip_timer_;
    window_factory& factory_;
    const uint32_t& popup_flags_;
    bool tip_mode_ = false;
    vec2 tip_position_;
    // Compared by address only: no reference is held.
    control* tip_target_ = nullptr;
    uint64_t tip_key_ = 0;
    int64_t changed_at_ = 0;
    window* tip_window_ = nullptr;
};
