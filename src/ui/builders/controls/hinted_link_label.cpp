// The hinted link label and its builder.
#include "ui/builders/controls/hinted_link_label.h"

#include "ui/builders/controls/hazard_button.h"
#include "ui/controls/tree/window.h"
#include "ui/widgets/buttons/button_press_drag_handler.h"

// Makes a link label whose click runs an action and briefly shows a hint. A left press only starts
// a drag handler; the hint and the action come from that handler's callback. The hint controller
// is tied to this label and uses the hazard button's delays, and its hint is hidden when the label
// leaves its window.
hinted_link_label_control::hinted_link_label_control(std::string text, window_factory* factory,
                                                     timer_scheduler* scheduler, std::string hint_text,
                                                     std::function<void()> on_click)
    : link_label_control(std::move(text)), on_click_(std::move(on_click)),
      hints_(new hint_controller(
          factory, scheduler, this,
          [hint_text = std::move(hint_text)] {
              SP<hint_control> hint(new hint_control);
              hint->set_text(hint_text);
              return hint;
          },
          hint_show_delay_ms, hint_hide_delay_ms)) {}

bool hinted_link_label_control::handle_event(const px_event_t& event) {
    if (event.kind != px_event_mouse_button)
        return link_label_control::handle_event(event);
    if (event.button.button != px_button_left)
        return false;
    if (event.button.click_count > 0 && window() && on_click_) {
        // The label holds the controller for as long as the press can end in a click.
        const SP<drag_handler> handler(new button_press_drag_handler(*this, [this] {
            hints_->show_hint();
            // Hiding is scheduled right after showing, so the hint goes by itself after 1500 ms
            // without waiting for the pointer to leave.
            hints_->hide_hint_delayed();
            on_click_();
        }));
        window()->begin_drag(handler.get());
    }
    // Left-button events count as handled even when no press was started, for instance with no
    // click action set.
    return true;
}

void hinted_link_label_control::on_window_changed() {
    link_label_control::on_window_changed();
    if (!window())
        hints_->hide_hint();
}

SP<control> hinted_link_label_builder::make() {
    // A null hint_text is turned into an empty string, since the constructor takes a std::string.
    SP<control> label(
        new hinted_link_label_control(text, factory, scheduler, hint_text ? hint_text : "", on_click));
    update(*label);
    return label;
}

void hinted_link_label_builder::update(control& existing) {
    static_cast<hinted_link_label_control&>(existing).set_text(text);
    update_basic(existing);
}

bool hinted_link_label_builder::accepts(control* existing) {
    return dynamic_cast<hinted_link_label_control*>(existing) != nullptr;
}
