// The press protocol lent to controls that are not buttons.
#include "ui/widgets/buttons/button_press_drag_handler.h"

#include "ui/controls/theme/theme_attributes.h"

button_press_drag_handler::button_press_drag_handler(control& target, std::function<void()> on_click)
    : target_(&target), on_click_(std::move(on_click)) {
    target.add_attributes(theme_attribute::pressed, true);
}

button_press_drag_handler::~button_press_drag_handler() {
    target_->remove_attributes(theme_attribute::pressed, true);
}

bool pointer_over_control(control& c, vec2 point) {
    if (!c.window())
        return false;
    const rect r = c.bounds_in_window();
    if (point.x < r.x0 || point.x >= r.x1 || point.y < r.y0 || point.y >= r.y1)
        return false;
    vec2 local{point.x - r.x0, point.y - r.y0};
    return c.hit_test(local);
}

drag_answer button_press_drag_handler::pointer_event(const px_event_t& event) {
    switch (event.kind) {
    case px_event_mouse_move:
        inside_ = pointer_over_control(*target_, event.move.position);
        target_->set_attributes(theme_attribute::hover, inside_, true);
        return drag_answer::handled;
    case px_event_mouse_button:
        if (event.button.button != px_button_left || event.button.click_count > 0)
            return drag_answer::not_taken;
        if (pointer_over_control(*target_, event.button.position)) {
            // Set and cleared at once, so theme transitions can react to the click.
            target_->add_attributes(theme_attribute::clicked, true);
            target_->remove_attributes(theme_attribute::clicked, true);
            // Copied: the click may replace the target's callback.
            if (const std::function<void()> run = on_click_)
                run();
        } else {
            // Released elsewhere without a last move over there: no hover look stays behind.
            target_->remove_attributes(theme_attribute::hover, true);
        }
        return drag_answer::finished;
    case px_event_key:
        if (event.key.down && event.key.key_code == px_key_escape)
            return drag_answer::finished;
        return drag_answer::not_taken;
    default:
        return drag_answer::not_taken;
    }
}

int button_press_drag_handler::cursor() {
    if (!inside_)
        return 0;
    int32_t c = 0;
    target_->cursor_at({0, 0}, c);
    return c;
}
