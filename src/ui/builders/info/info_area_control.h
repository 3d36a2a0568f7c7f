// The themed status area of a tool bar: a centred content control, an optional bar along the bottom,
// optional icons at the left and right edges, a click action, and a hint bubble shown beneath it
// for a new hint key.
#pragma once

#include <functional>
#include <string>

#include "ui/builders/hints/hint_controller.h"
#include "ui/controls/themed/themed_control.h"

class timer_scheduler;
class window_factory;

// A hint whose press runs its own click callback.
class clickable_hint_control : public hint_control {
public:
    std::function<void()> on_click;
    bool handle_event(const px_event_t& event) override;

protected:
    ~clickable_hint_control() override = default;
};

// Main thread. Class record "info_area_control" (parent "themed_control") with "min_size" and
// "icon_spacing".
class info_area_control : public themed_control {
public:
    // Without a hint text function the area never shows a hint.
    info_area_control(window_factory* factory, timer_scheduler* scheduler,
                      std::function<const char*()> hint_class, std::function<std::string()> hint_text,
                      std::function<void()> hint_click);

    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override;

    std::function<void()> on_click;

    control* content() const { return content_.get(); }
    control* bottom_bar() const { return bottom_bar_.get(); }
    control* left_icon() const { return left_icon_.get(); }
    control* right_icon() const { return right_icon_.get(); }
    // Each replaces the slot's child (none empties it) and lays out again.
    void set_content(SP<control> c);
    void set_bottom_bar(SP<control> c);
    void set_left_icon(SP<control> c);
    void set_right_icon(SP<control> c);

    vec2 min_size() const { return min_size_; }
    // Both store ui_scaled of each component.
    void set_min_size(vec2 size);
    vec2 icon_spacing() const { return icon_spacing_; }
    void set_icon_spacing(vec2 spacing);

    // A new key shows the hint when there is text for it; none, or no text, hides it.
    void set_hint_target(const void* key);
    hint_controller* hints() const { return hints_.get(); }

    bool handle_event(const px_event_t& event) override;
    measure_result measure(vec2 available) override;
    void child_measure_changed(control* child) override;
    void on_window_changed() override;
    void on_layout() override;

protected:
    ~info_area_control() override;

private:
    void replace(SP<control>& slot, SP<control> c);

    SP<control> content_;
    SP<control> bottom_bar_;
    SP<control> left_icon_;
    SP<control> right_icon_;
    vec2 min_size_;
    vec2 icon_spacing_;
    SP<hint_controller> hints_;
    std::function<const char*()> hint_class_;
    std::function<std::string()> hint_text_;
    std::function<void()> hint_click_;
    const void* hint_key_ = nullptr;
};
