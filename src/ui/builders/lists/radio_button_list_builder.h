// Builds a radio button list: one check box per choice, the chosen one checked, relabelled and
// re-checked on every render.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "ui/builders/protocol/control_builder.h"

class radio_button_list_builder : public basic_control_builder {
public:
    // A std::function: called with each choice's index as the boxes are labelled.
    using label_function_type = std::function<std::string(uint64_t index)>;
    // A std::function: one notice, given as a lambda, with the index the user picked.
    using change_function_type = std::function<void(uint64_t index)>;

    radio_button_list_builder(uint64_t count, uint64_t selected, label_function_type label_function,
                              change_function_type on_change)
        : count(count), selected(selected), label_function(std::move(label_function)),
          on_change(std::move(on_change)) {}

    uint64_t count;
    // Not below count: no box is checked.
    uint64_t selected;
    // May be empty: the boxes keep their labels.
    label_function_type label_function;
    // May be empty.
    change_function_type on_change;

    void update(control& existing) override;

protected:
    SP<control> make() override;
    // Only a radio list with count boxes: another number of choices makes a new list.
    bool accepts(control* existing) override;
};
