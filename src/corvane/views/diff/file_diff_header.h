// The header row of one file: a disclosure button when the file can collapse, the file's title and
// an action at the right edge.
#pragma once

#include "ui/builders/protocol/control_builder.h"
#include "ui/controls/themed/themed_control.h"

#include <functional>
#include <memory>
#include <string>

// Main thread. Class "file_diff_header_control".
class file_diff_header_control : public themed_control {
public:
    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override;

    control* title() const { return title_.get(); }
    control* disclosure_button() const { return disclosure_button_.get(); }
    control* right_action() const { return right_action_.get(); }
    // Each replaces the previous child (null removes it).
    void set_title(control* c) { install(title_, c); }
    void set_disclosure_button(control* c) { install(disclosure_button_, c); }
    void set_right_action(control* c) { install(right_action_, c); }

    // The button at the left, the action at the right edge, the title between them; every child
    // is as high as the row and the row as high as its highest child.
    void on_layout() override;
    measure_result measure(vec2 available) override;
    void child_measure_changed(control* child) override;

protected:
    ~file_diff_header_control() override = default;

private:
    void install(SP<control>& slot, control* c);

    SP<control> title_;
    SP<control> disclosure_button_;
    SP<control> right_action_;
};

class file_diff_header_builder : public control_builder {
public:
    // The title is a label of the text. Without on_toggle the file cannot collapse: no button.
    file_diff_header_builder(std::string title, std::function<void(bool)> on_toggle, const char* theme_class);

    std::unique_ptr<control_builder> title;
    std::unique_ptr<control_builder> right_action;
    // Calls on_toggle with false; empty without one.
    std::function<void()> on_press;
    // Not copied.
    const char* theme_class;

    SP<control> create() override;
    void update(control& existing) override;
    bool can_update(control* existing) override;
};
