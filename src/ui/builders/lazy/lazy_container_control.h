// A container that keeps showing its old content for a while after its key changes, while the new
// content is built and laid out off screen.
#pragma once

#include "core/memory/ref_counted.h"
#include "ui/controls/tree/basic_container_control.h"

#include <cstdint>
#include <utility>

class control_builder;
class timer_scheduler;

class lazy_container_control_base : public basic_container_control {
public:
    explicit lazy_container_control_base(timer_scheduler* scheduler) : scheduler_(scheduler) {}

    control* pending() const { return pending_.get(); }
    bool timer_running() const { return static_cast<bool>(timeout_); }

    // Cancels a running delay and starts another that swaps the pending content in.
    void begin_timer(uint32_t delay_ms);
    // Cancels the delay, replaces the shown content by the pending one and focuses it.
    void swap_in();

    // The key-independent part of an update: immediate shows a change at once; key_changed says
    // the builder's key differs from the last one requested.
    void reconcile(control_builder& inner, bool immediate, uint32_t delay_ms, bool key_changed);

    // While content is pending, focus queries reach it already.
    void append_self_and_focus_chain(control_list& list) override;

protected:
    ~lazy_container_control_base() override;

private:
    // Brings the pending content up to date, or replaces it by a new one.
    void update_pending(control_builder& inner);
    void make_pending(SP<control> content);

    SP<control> pending_;
    SP<ref_counted> timeout_;
    timer_scheduler* scheduler_;
};

template <class Key>
class lazy_container_control final : public lazy_container_control_base {
public:
    lazy_container_control(timer_scheduler* scheduler, Key key)
        : lazy_container_control_base(scheduler), key(std::move(key)) {}

    Key key; // of the content last requested
};
