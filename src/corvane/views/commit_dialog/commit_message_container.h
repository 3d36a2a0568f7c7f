// The commit dialog's message box above its buttons row, with a thin line across its top when it
// sits below the file sections.
#pragma once

#include "ui/builders/protocol/control_builder.h"
#include "ui/controls/themed/themed_control.h"

#include <cstdint>
#include <memory>

// Main thread. Class record "commit_message_container_control" (parent "themed_control", property
// "spacing", default 2).
class commit_message_container_control : public themed_control {
public:
    commit_message_container_control();

    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override;

    control* message_area() const { return message_area_.get(); }
    control* buttons() const { return buttons_.get(); }
    // Each replaces the old child (null removes it); a new message area takes the focus within.
    void set_message_area(control* c);
    void set_buttons(control* c);

    double spacing() const { return spacing_; }
    // UI-scaled; a change relayouts and tells the parent.
    void set_spacing(double spacing);
    int32_t draw_separator = 0;

    // A press in the message box gives it the focus, so that typing goes there.
    bool preview_event(const px_event_t& event) override;
    void draw(px_render_context& context, rect clip) override;
    measure_result measure(vec2 available) override;
    void child_measure_changed(control* child) override;
    void on_layout() override;
    // The message area widened by the left, top and right margins, so the focus ring frames it.
    rect focus_highlight_rect() override;

protected:
    ~commit_message_container_control() override = default;

private:
    SP<control> message_area_;
    SP<control> buttons_;
    double spacing_;
};

class commit_message_container_builder : public control_builder {
public:
    commit_message_container_builder(std::unique_ptr<control_builder> message_area,
                                     std::unique_ptr<control_builder> buttons, int32_t draw_separator)
        : message_area(std::move(message_area)), buttons(std::move(buttons)), draw_separator(draw_separator) {
    }

    // None when the dialog shows no message box.
    std::unique_ptr<control_builder> message_area;
    std::unique_ptr<control_builder> buttons;
    int32_t draw_separator = 0;

    void update(control& existing) override;

protected:
    SP<control> make() override;
    bool accepts(control*) override { return true; }
};
