// Arming, confirming and disarming hazard buttons.
#include "ui/builders/controls/hazard_button.h"

#include "core/concurrency/timer.h"
#include "render/px_render_context.h"
#include "ui/controls/theme/theme_attributes.h"
#include "ui/widgets/labels/label_control.h"

// Puts a confirmation step in front of a button's action. The confirm attribute is the armed
// state, which the click wrapper, the pointer handlers, the timer and the drawing share. A first
// click arms and schedules the hint, leaving the button starts the disarm timer, and entering it
// cancels that timer. The timer's callback captures this, so the destructor has to cancel it.
hazard_button_control::hazard_button_control(window_factory* factory, timer_scheduler* scheduler,
                                             const std::string& hint_text)
    : scheduler_(scheduler), hints_(new hint_controller(
                                 factory, scheduler, this,
                                 [hint_text] {
                                     SP<hint_control> hint(new hint_control);
                                     hint->set_text(hint_text);
                                     return hint;
                                 },
                                 hint_show_delay_ms, hint_hide_delay_ms)) {}

hazard_button_control::~hazard_button_control() {
    cancel_reset();
}

bool hazard_button_control::armed() const {
    return (attributes() & theme_attribute::confirm) != 0;
}

void hazard_button_control::cancel_reset() {
    if (reset_timeout_)
        scheduler_->cancel_timeout(reset_timeout_);
    reset_timeout_ = nullptr;
}

void hazard_button_control::set_on_click_with_modifiers(click_callback callback) {
    // Null is passed on unwrapped, so a button without an action doesn't arm.
    if (!callback) {
        button_control::set_on_click_with_modifiers(nullptr);
        return;
    }
    // The callback lives in this button, so it never sees the button gone.
    button_control::set_on_click_with_modifiers(
        [this, callback = std::move(callback)](uint32_t modifiers, click_source source) {
            if (armed()) {
                // Disarming and hiding the hint come before the callback, so the action finds the
                // button in its resting state and nothing here touches the button afterwards.
                remove_attributes(theme_attribute::confirm, true);
                invalidate();
                hints_->hide_hint();
                callback(modifiers, source);
                return;
            }
            add_attributes(theme_attribute::confirm, true);
            invalidate();
            hints_->show_hint_delayed();
        });
}

bool hazard_button_control::mouse_enter() {
    hints_->cancel_pending();
    cancel_reset();
    add_attributes(theme_attribute::hover, true);
    return true;
}

bool hazard_button_control::mouse_exit() {
    if (armed()) {
        if (!hints_->hint_window() && window())
            hints_->show_hint();
        // Each exit starts the full wait anew: leaving at 0 ms, returning at 1000 and leaving
        // again at 1200 disarms at 2700, not at 1500.
        cancel_reset();
        reset_timeout_ = scheduler_->set_cancellable_timeout(
            [this] {
                // The timeout has fired, so its handle is dropped and a later cancel_reset finds
                // nothing to cancel.
                reset_timeout_ = nullptr;
                remove_attributes(theme_attribute::confirm, true);
                invalidate();
            },
            int32_t(hint_hide_delay_ms));
        // The controller was built with the same delay as the timer, so the hint goes at about the
        // time the button disarms.
        hints_->hide_hint_delayed();
    }
    remove_attributes(theme_attribute::hover, true);
    return true;
}

void hazard_button_control::draw_over(px_render_context& context, rect) {
    auto* label = dynamic_cast<label_control*>(first_child());
    if (!armed() || !label)
        return;
    px_font* font = label->font().font();
    if (!font)
        return;
    // The mark starts at the label's right edge, outside its text, so arming changes neither
    // caption nor measure. A label spanning x 10..90 gets its "!" at 90.
    const vec2 at{label->bounds().x1, label->bounds().y0};
    const vec2 shadow = label->shadow_offset();
    // The shadow is drawn first so that the mark lies over it.
    if (shadow.x != 0 || shadow.y != 0)
        context.draw_text(font, {at.x + shadow.x, at.y + shadow.y}, label->shadow_color(), "!", true);
    context.draw_text(font, at, label->fg(), "!", false);
}

void hazard_button_control::on_ancestors_changed() {
    button_control::on_ancestors_changed();
    hints_->resubscribe();
}

hazard_button_builder::hazard_button_builder(window_factory* factory, timer_scheduler* scheduler,
                                             std::string text, std::function<void()> callback)
    : button_builder(std::move(text), std::move(callback)), factory(factory), scheduler(scheduler) {}

SP<control> hazard_button_builder::make() {
    SP<control> button(new hazard_button_control(factory, scheduler, hint_text));
    update(*button);
    return button;
}

// A plain button is refused because it has no arming step and would run the action on the first
// click.
bool hazard_button_builder::accepts(control* existing) {
    return dynamic_cast<hazard_button_control*>(existing) != nullptr;
}
