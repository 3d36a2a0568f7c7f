// A button that pops up a list of values and reports the chosen one, and its builders.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ui/builders/protocol/control_builder.h"
#include "ui/widgets/buttons/button_control.h"

// (value, caption)
using dropdown_entries = std::vector<std::pair<std::string, std::string>>;
using dropdown_select_callback = std::function<void(const char* value)>;

// Main thread.
class dropdown_list_button_control : public button_control {
public:
    dropdown_entries entries;
    dropdown_select_callback on_select;

    // Shows the entries below the button; nothing without a native window or without entries.
    void show_list();

protected:
    ~dropdown_list_button_control() override = default;
};

class dropdown_list_button_builder : public basic_control_builder {
public:
    dropdown_list_button_builder(std::string label, dropdown_entries entries,
                                 dropdown_select_callback on_select)
        : label(std::move(label)), entries(std::move(entries)), on_select(std::move(on_select)) {}

    // An empty label keeps the one the button has.
    std::string label;
    // Moved into the button by update.
    dropdown_entries entries;
    dropdown_select_callback on_select;
    std::string tool_tip;
    const char* command_name = nullptr;

    // Without the shared step: the class is set only when the builder has one.
    void update(control& existing) override;

protected:
    SP<control> make() override;
    bool accepts(control* existing) override;
};

// The same with an icon in front: a themed control of the icon's class as the first child.
class icon_dropdown_list_button_builder : public dropdown_list_button_builder {
public:
    using dropdown_list_button_builder::dropdown_list_button_builder;

    const char* icon_class = nullptr;

    void update(control& existing) override;

protected:
    SP<control> make() override;
    bool accepts(control* existing) override;
};
