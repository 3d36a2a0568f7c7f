// A container that takes new content at once but stops repainting until a delay has passed, so a
// half-built content never flashes on screen.
#pragma once

#include "core/memory/ref_counted.h"
#include "ui/controls/tree/basic_container_control.h"

#include <cstdint>
#include <limits>
#include <utility>

class timer_scheduler;

class lazy_pixel_container_control_base : public basic_container_control {
public:
    explicit lazy_pixel_container_control_base(timer_scheduler* scheduler) : scheduler_(scheduler) {}

    control* current() const { return current_.get(); }
    bool frozen() const { return frozen_; }

    // Shows target (the current content, or a new one that replaces it) frozen for delay_ms, or at
    // once when immediate.
    void set_target(control* target, bool immediate, uint32_t delay_ms);
    // Clears the freeze and repaints the whole control.
    void unfreeze();

    // Ignored while frozen.
    void invalidate_rect(rect r) override;
    // Not passed on while frozen.
    void child_measure_changed(control* child) override;
    // A size change unfreezes first.
    void on_layout() override;
    void append_self_and_focus_chain(control_list& list) override;

protected:
    ~lazy_pixel_container_control_base() override;

private:
    SP<control> current_;
    SP<ref_counted> timeout_;
    timer_scheduler* scheduler_;
    bool frozen_ = false;
    // Inverted at first, so the first layout counts as a change.
    rect last_size_{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                    -std::numeric_limits<double>::max(), -std::numeric_limits<double>::max()};
};

template <class Key>
class lazy_pixel_container_control final : public lazy_pixel_container_control_base {
public:
    lazy_pixel_container_control(timer_scheduler* scheduler, Key key)
        : lazy_pixel_container_control_base(scheduler), key(std::move(key)) {}

    Key key; // of the current content
};
