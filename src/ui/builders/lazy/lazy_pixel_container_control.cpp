// Freezing and unfreezing a lazy pixel container's painting.
#include "ui/builders/lazy/lazy_pixel_container_control.h"

#include "core/concurrency/timer.h"
#include "ui/controls/tree/focus.h"

// Swaps a container's content at once but holds back its repaints until the freeze ends.
// set_target replaces the single child, sets frozen_ and arms timeout_; the timer's callback, or
// on_layout when the size differs, goes through unfreeze, which clears both and repaints. While
// frozen_ is set, invalidate_rect and child_measure_changed drop what reaches them.
lazy_pixel_container_control_base::~lazy_pixel_container_control_base() {
    if (timeout_)
        scheduler_->cancel_timeout(timeout_);
}

void lazy_pixel_container_control_base::set_target(control* target, bool immediate, uint32_t delay_ms) {
    // An earlier wait is dropped first, or it would end the new freeze too soon.
    if (timeout_)
        scheduler_->cancel_timeout(timeout_);
    timeout_ = nullptr;
    // An empty container has no old picture to hold on screen, so its first content skips the
    // delay.
    if (!current_ && !first_child())
        immediate = true;
    if (target && target == current_.get()) {
        frozen_ = !immediate;
        if (immediate) {
            invalidate();
            return;
        }
    } else {
        current_ = target;
        // Set before the children are swapped, so repaint requests raised by the swap already meet
        // the new state.
        frozen_ = !immediate;
        if (target) {
            target->set_theme(theme());
            target->set_bounds(local_rect());
        }
        if (control* old = first_child())
            remove_child(old);
        if (target) {
            add_child(target);
            focus(*target, this);
        }
        if (immediate)
            return;
    }
    // Weak: the pending wait must not keep a container alive that its page dropped; the
    // destructor cancels it instead.
    weak_ref<lazy_pixel_container_control_base> weak(this);
    timeout_ = scheduler_->set_cancellable_timeout(
        [weak] {
            SP<lazy_pixel_container_control_base> self = weak.lock();
            if (!self)
                return;
            // The wait has just fired; forgetting it here keeps unfreeze from cancelling a
            // finished timeout.
            self->timeout_ = nullptr;
            self->unfreeze();
        },
        static_cast<int32_t>(delay_ms));
}

void lazy_pixel_container_control_base::unfreeze() {
    if (!frozen_)
        return;
    if (timeout_)
        scheduler_->cancel_timeout(timeout_);
    timeout_ = nullptr;
    // Cleared before the repaint is asked for, because invalidate_rect swallows requests while it
    // is set.
    frozen_ = false;
    invalidate();
}

void lazy_pixel_container_control_base::invalidate_rect(rect r) {
    if (!frozen_)
        basic_container_control::invalidate_rect(r);
}

void lazy_pixel_container_control_base::child_measure_changed(control* child) {
    if (!frozen_)
        basic_container_control::child_measure_changed(child);
}

void lazy_pixel_container_control_base::on_layout() {
    rect size = local_rect();
    if (!(size == last_size_))
        unfreeze();
    last_size_ = size;
    if (control* child = first_child())
        child->set_bounds(size);
}

void lazy_pixel_container_control_base::append_self_and_focus_chain(control_list& list) {
    // Content held in current_ but parented elsewhere is not reached through the children, so its
    // chain is added by hand after this container.
    if (current_ && current_->parent() != this) {
        list.emplace_back(this);
        current_->append_self_and_focus_chain(list);
        return;
    }
    basic_container_control::append_self_and_focus_chain(list);
}
