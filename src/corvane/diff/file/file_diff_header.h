// The header row of a changed file (and of a hunk or a blamed file): a disclosure button, the title,
// up to two annotations after the title and up to two actions at the right edge.
#pragma once

#include "ui/builders/protocol/control_builder.h"
#include "ui/controls/themed/themed_control.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// The theme attribute of an expanded file diff and of its header's disclosure button.
inline constexpr uint64_t expanded_attribute = 0x10;

// Main thread. Class record "file_diff_header_control" (parent "themed_control", property
// "spacing", default 4).
class file_diff_header_control : public themed_control {
public:
    file_diff_header_control();

    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override;

    control* title() const { return title_.get(); }
    control* first_annotation() const { return first_annotation_.get(); }
    control* second_annotation() const { return second_annotation_.get(); }
    control* disclosure_button() const { return disclosure_button_.get(); }
    control* right_action() const { return right_action_.get(); }
    control* second_right_action() const { return second_right_action_.get(); }
    // Each replaces the previous child (null removes it).
    void set_title(control* c) { install(title_, c); }
    void set_first_annotation(control* c) { install(first_annotation_, c); }
    void set_second_annotation(control* c) { install(second_annotation_, c); }
    void set_disclosure_button(control* c) { install(disclosure_button_, c); }
    void set_right_action(control* c) { install(right_action_, c); }
    void set_second_right_action(control* c) { install(second_right_action_, c); }

    // The gap between children, in layout units.
    double spacing() const { return spacing_; }
    // UI-scaled; a change relayouts and tells the parent.
    void set_spacing(double spacing);

    // Hidden children keep their place, so a header without a disclosure button shows its title
    // where a collapsible one does.
    void on_layout() override;
    // The offered width, by the tallest child plus the vertical content margin (0 when every
    // child is 0 high).
    measure_result measure(vec2 available) override;
    void child_measure_changed(control* child) override;

protected:
    ~file_diff_header_control() override = default;

private:
    void install(SP<control>& slot, control* c);
    void relayout();

    SP<control> title_;
    SP<control> first_annotation_;
    SP<control> second_annotation_;
    SP<control> disclosure_button_;
    SP<control> right_action_;
    SP<control> second_right_action_;
    double spacing_;
};

class file_diff_header_builder : public control_builder {
public:
    // on_toggle empty: the file cannot collapse and the disclosure button hides. theme_class is
    // not copied.
    file_diff_header_builder(std::unique_ptr<control_builder> title, std::function<void(bool)> on_toggle,
                             const char* theme_class);
    // The title is a label of the text.
    file_diff_header_builder(std::string title, std::function<void(bool)> on_toggle, const char* theme_class);

    std::unique_ptr<control_builder> title;
    std::unique_ptr<control_builder> right_action;
    std::unique_ptr<control_builder> second_right_action;
    std::unique_ptr<control_builder> first_annotation;
    std::unique_ptr<control_builder> second_annotation;
    // Calls on_toggle with false; empty without one.
    std::function<void()> on_press;
    const char* theme_class;

    void update(control& existing) override;

protected:
    SP<control> make() override;
    bool accepts(control* existing) override;
};
