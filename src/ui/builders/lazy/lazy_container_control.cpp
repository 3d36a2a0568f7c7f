// The delayed swap of a lazy container's content.
#include "ui/builders/lazy/lazy_container_control.h"

#include <utility>

#include "core/concurrency/timer.h"
#include "ui/builders/protocol/control_builder.h"
#include "ui/controls/tree/focus.h"

// Keeps old content on screen while its replacement waits in pending_, outside the tree. reconcile
// routes each update: a changed key builds pending content and starts the timer, an unchanged key
// updates whichever content is newest, and an immediate update ends the wait. Both the timer and
// the immediate path finish in swap_in. A running timeout is cancelled when the container is
// destroyed.
lazy_container_control_base::~lazy_container_control_base() {
    if (timeout_)
        scheduler_->cancel_timeout(timeout_);
}

void lazy_container_control_base::begin_timer(uint32_t delay_ms) {
    if (timeout_)
        scheduler_->cancel_timeout(timeout_);
    // Weak: the wait holds the proxy that the container holds, so a strong hold would keep both
    // alive once the queue drops the wait unrun; the destructor cancels it instead.
    weak_ref<lazy_container_control_base> weak(this);
    timeout_ = scheduler_->set_cancellable_timeout(
        [weak] {
            SP<lazy_container_control_base> self = weak.lock();
            if (!self)
                return;
            // Cleared first, so that swap_in does not cancel the timeout that is just now running.
            self->timeout_ = nullptr;
            self->swap_in();
        },
        static_cast<int32_t>(delay_ms));
}

void lazy_container_control_base::swap_in() {
    if (timeout_)
        scheduler_->cancel_timeout(timeout_);
    timeout_ = nullptr;
    // Emptied before the children change, so focus queries made from here on go to the real child.
    // With nothing pending, the container ends up empty.
    SP<control> content = std::move(pending_);
    if (control* shown = first_child())
        remove_child(shown);
    if (content) {
        add_child(content.get());
        focus(*content, this);
    }
}

void lazy_container_control_base::make_pending(SP<control> content) {
    pending_ = std::move(content);
    if (!pending_)
        return;
    control* content_control = pending_.get();
    // Pending content has no parent to supply these, so it gets the container's theme and current
    // size by hand.
    content_control->set_theme(theme());
    content_control->set_bounds({0, 0, width(), height()});
    content_control->mark_layout_dirty();
}

void lazy_container_control_base::update_pending(control_builder& inner) {
    if (inner.can_update(pending_.get()))
        inner.update(*pending_);
    else
        make_pending(inner.create());
}

void lazy_container_control_base::reconcile(control_builder& inner, bool immediate, uint32_t delay_ms,
                                            bool key_changed) {
    if (immediate) {
        // Waiting content is updated before it is shown; swap_in also stops its timer.
        if (pending_) {
            update_pending(inner);
            swap_in();
        } else {
            reconcile_single_child(*this, inner, false);
        }
        return;
    }
    if (key_changed) {
        // A changed key gets a new control even if the old one could be updated, and the delay
        // restarts: with 100 ms and a change every 50 ms, the old content stays until 100 ms after
        // the last change.
        make_pending(inner.create());
        begin_timer(delay_ms);
        return;
    }
    // While something waits, the shown control is left untouched and the update goes to the
    // pending one.
    if (pending_)
        update_pending(inner);
    else
        reconcile_single_child(*this, inner, false);
}

void lazy_container_control_base::append_self_and_focus_chain(control_list& list) {
    if (!pending_) {
        basic_container_control::append_self_and_focus_chain(list);
        return;
    }
    // The container lists itself, then the pending content in place of the child still on screen.
    list.emplace_back(this);
    pending_->append_self_and_focus_chain(list);
}
