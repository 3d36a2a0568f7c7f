// A column of check boxes of which exactly one is checked; theme rules that name the list as a
// parent draw its boxes as radio buttons.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "ui/controls/containers/linear_container_control.h"

class checkbox_control;
class control_class_info;

// Main thread.
class radio_button_list_control : public linear_container_control {
public:
    // count check boxes, the one at selected checked.
    radio_button_list_control(uint64_t count, uint64_t selected);

    // "radio_button_list_control" (parent "linear_container_control"), no properties of its own.
    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override;

    // Appends the check box; toggling it selects it (it stays checked) after on_select ran.
    void add_managed_child(checkbox_control* checkbox);
    // Checks the child at index and clears every other.
    void select(uint64_t index);
    uint64_t selected() const { return selected_; }
    // An index past the last check box is ignored.
    void set_label(uint64_t index, const std::string& text);

    // A std::function: one notice, given as a lambda.
    std::function<void(uint64_t index)> on_select;

protected:
    ~radio_button_list_control() override = default;

private:
    uint64_t selected_;
};
