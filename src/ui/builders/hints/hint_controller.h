// Shows a hint beside its owner in a borderless window that never takes the focus, after a delay
// or at once, on the side where it fits, follows the owner while its scroll area moves and hides
// when the owner scrolls out of view.
#pragma once

#include <cstdint>
#include <functional>

#include "core/memory/ref_counted.h"
#include "platform/geometry.h"
#include "ui/builders/hints/hint_control.h"
#include "ui/controls/tree/window.h"
#include "ui/widgets/scroll/scroll_target.h"

class timer_scheduler;
class window_factory;

// Main thread. At most one show or hide is pending at a time: each new one replaces it.
class hint_controller : public ref_counted, public window_handler, public scroll_data_source::subscriber {
public:
    using hint_factory = std::function<SP<hint_control>()>;

    // The factory, scheduler and owner must outlive the controller (the owner holds it).
    hint_controller(window_factory* factory, timer_scheduler* scheduler, control* owner,
                    hint_factory make_hint, uint32_t show_delay_ms, uint32_t hide_delay_ms);

    void show_hint_delayed();
    void hide_hint_delayed();
    // Shows the hint now, when none is shown and the owner's window holds the keyboard focus.
    void show_hint();
    void hide_hint();
    void cancel_pending();
    // Listens to the scroll data source nearest to the owner.
    void resubscribe();
    // Puts the hint beside the anchor (the owner's window coordinates): below, left, right or
    // above, the first that fits in the owner window's client area; below when none does.
    void place_hint(::window& owner_window, const rect& anchor);

    bool pending() const { return static_cast<bool>(pending_); }
    ::window* hint_window() const { return hint_window_; }
    hint_control* hint() const { return hint_.get(); }

    // --- window_handler ---
    void window_destroyed(::window& w) override;

    // --- scroll_data_source::subscriber ---
    void visible_rect_changed(const rect& visible) override;

protected:
    ~hint_controller() override;

private:
    void schedule(void (hint_controller::*action)(), uint32_t delay_ms);

    window_factory* factory_;
    timer_scheduler* scheduler_;
    SP<ref_counted> pending_;
    control* owner_;
    hint_factory make_hint_;
    scroll_data_source* scroll_source_ = nullptr;
    uint32_t show_delay_ms_;
    uint32_t hide_delay_ms_;
    ::window* hint_window_ = nullptr;
    SP<hint_control> hint_;
};
