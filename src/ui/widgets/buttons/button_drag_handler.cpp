// The press protocol of buttons.
#include "ui/widgets/buttons/button_drag_handler.h"

#include "ui/controls/theme/theme_attributes.h"
#include "ui/controls/tree/animation_clock.h"
#include "ui/widgets/buttons/button_control.h"
#include "ui/widgets/buttons/button_press_drag_handler.h"
#include "ui/widgets/labels/label_control.h"

namespace {

// The text of the button's label child; empty for a button without one.
std::string caption_of(const button_control& button) {
    // The test must come first: it proves that the first child exists and is a label, which the
    // cast relies on.
    if (!button.has_label())
        return {};
    return static_cast<const label_control*>(button.first_child())->text();
}

} // namespace

// The rectangle and caption are recorded before "pressed" is added. The tick clock starts at the
// press, so the first hold callback gets the time since then: pressed at 10.00 and ticked at
// 10.02, it gets 0.02.
button_drag_handler::button_drag_handler(button_control& button, int32_t mouse_button)
    : button_(&button), mouse_button_(mouse_button), last_tick_(animation_time()),
      pressed_at_(button.bounds_in_window()), pressed_caption_(caption_of(button)) {
    button.add_attributes(theme_attribute::pressed, true);
}

// clear_pressed_ stays true unless release gets as far as a click, so Escape, a release elsewhere
// and a held press all remove the attribute.
button_drag_handler::~button_drag_handler() {
    if (clear_pressed_)
        button_->remove_attributes(theme_attribute::pressed, true);
}

bool button_drag_handler::over_button(vec2 point) const {
    return pointer_over_control(*button_, point);
}

drag_answer button_drag_handler::pointer_event(const px_event_t& event) {
    switch (event.kind) {
    case px_event_mouse_move:
        inside_ = over_button(event.move.position);
        if (inside_)
            button_->add_attributes(theme_attribute::hover, true);
        else
            button_->remove_attributes(theme_attribute::hover, true);
        return drag_answer::handled;
    case px_event_mouse_button:
        // Other buttons, and a further press of the same one, leave the tracking running; only the
        // release of the button that began it ends it.
        if (event.button.button != mouse_button_ || event.button.click_count > 0)
            return drag_answer::not_taken;
        release(event.button);
        return drag_answer::finished;
    case px_event_key:
        // Finishing without a call to release is what makes Escape a cancel, as no callback is
        // reached.
        if (event.key.down && event.key.key_code == px_key_escape)
            return drag_answer::finished;
        return drag_answer::not_taken;
    default:
        return drag_answer::not_taken;
    }
}

bool button_drag_handler::unchanged_since_press() const {
    // The comparison is exact, so a resize counts as a change too. A button pressed at y 100 to
    // 124 and pushed down by a new 24 pixel row is at 124 to 148, and a release at 130 runs
    // nothing. Without a label child both captions are empty and the rectangle alone decides.
    return button_->bounds_in_window() == pressed_at_ && caption_of(*button_) == pressed_caption_;
}

void button_drag_handler::release(const px_mouse_button_event_t& event) {
    // A button greyed out during the press runs nothing either, nor one that moved or was given
    // another caption: the pointer was aimed at what it showed at the press.
    if (held_ || (button_->attributes() & theme_attribute::disabled) || !over_button(event.position) ||
        !unchanged_since_press())
        return;
    button_->add_attributes(theme_attribute::clicked, true);
    button_->remove_attributes(theme_attribute::clicked, true);
    if (mouse_button_ == px_button_right) {
        // Copied: the callback may replace itself.
        if (const button_control::secondary_click_callback run = button_->on_secondary_click)
            run(event.position);
    } else if (const button_control::click_callback run = button_->on_click()) {
        run(event.modifiers, event.contact_size > 1 ? click_source::touch : click_source::mouse);
    }
    // Read after the callback, so a callback that changes clear_pressed_after_click decides the
    // fate of its own press. button_ holds a reference, which keeps the button valid here even if
    // the callback took it out of the tree.
    clear_pressed_ = button_->clear_pressed_after_click;
}

void button_drag_handler::tick(double time) {
    if (!button_->on_hold || !inside_)
        return;
    // Copied so that the callback may replace or clear on_hold while it runs.
    const button_control::hold_callback run = button_->on_hold;
    run(time - last_tick_);
    last_tick_ = time;
    // Stays set for the rest of the press, so one hold tick is enough to stop the release from
    // clicking.
    held_ = true;
}
