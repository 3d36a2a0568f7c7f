// The themed clickable control: an optional child (usually its caption label), callbacks for a
// primary click, a secondary click and holding, and a tool tip that can show a command's key.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "ui/controls/themed/themed_control.h"

class control_class_info;

// Where the releasing event of a click came from: a pointer size above 1 is touch.
enum class click_source : int32_t {
    mouse = 0,
    touch = 1,
};

// Main thread. The look comes from theme rules on "button_control" and the hover, pressed and clicked
// attributes; a press is followed by a drag handler the window tracks until the release.
class button_control : public themed_control {
public:
    // std::functions: a click, a secondary click and a hold are single notices, each given as a lambda.
    using click_callback = std::function<void(uint32_t modifiers, click_source source)>;
    // The pointer position in window coordinates.
    using secondary_click_callback = std::function<void(vec2 position)>;
    // Seconds since the previous tick.
    using hold_callback = std::function<void(double elapsed)>;

    button_control();

    // "button_control" (parent "themed_control") with "min_size".
    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override;

    // Both wrap the callback and go through set_on_click_with_modifiers, so an override sees every
    // way of setting the click.
    void set_on_click(std::function<void()> callback);
    void set_on_click(std::function<void(uint32_t modifiers)> callback);
    virtual void set_on_click_with_modifiers(click_callback callback);
    const click_callback& on_click() const { return on_click_; }

    // While empty, secondary presses are not taken.
    secondary_click_callback on_secondary_click;
    // Runs on every animation tick while the primary button is held over the button; a press during
    // which it ran ends in no click.
    hold_callback on_hold;
    // After a click, the end of the press removes "pressed".
    bool clear_pressed_after_click = true;
    // Shown in the tool tip; a command's key text joins its first line.
    std::string tool_tip;
    std::optional<std::string> tool_tip_command;

    // In device pixels of the UI scale.
    vec2 min_size() const { return min_size_; }
    // Converted to device pixels of the UI scale; a change tells the parent.
    void set_min_size(vec2 size);

    // Sets the text of a first child that is a label; without children adds a label.
    void set_label(const std::string& text);
    bool has_label() const;
    // The current origin with the minimum size measured for (0, 0).
    void size_to_minimum();

    // Runs on_click as a click made by program (no modifiers, mouse source).
    void click();

    bool handle_event(const px_event_t& event) override;
    bool has_tool_tip(vec2 point) override;
    SP<control> create_tool_tip(vec2 point, rect& anchor) override;
    measure_result measure(vec2 available) override;
    void child_measure_changed(control* child) override;
    void on_layout() override;

protected:
    ~button_control() override = default;

private:
    click_callback on_click_;
    vec2 min_size_;
};

// A button themes tell apart by its class, "icon_button_control" (parent "button_control"); no
// properties of its own.
class icon_button_control : public button_control {
public:
    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override;

protected:
    ~icon_button_control() override = default;
};
