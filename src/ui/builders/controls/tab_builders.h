// The builders of link labels and of the tabs of a tab strip.
#pragma once

#include <functional>
#include <string>

#include "ui/builders/controls/button_builders.h"
#include "ui/builders/protocol/control_builder.h"

class resource_loader;

class link_label_builder : public basic_control_builder {
public:
    link_label_builder(std::string text, std::function<void()> action)
        : text(std::move(text)), action(std::move(action)) {}

    std::string text;
    std::string tool_tip;
    std::function<void()> action;

    void update(control& existing) override;

protected:
    SP<control> make() override;
    bool accepts(control* existing) override;
};

// A button of class "tab": a tab becoming selected is scrolled into view, and a named menu opens on
// a right click.
class tab_builder : public button_builder {
public:
    tab_builder(std::string text, std::function<void()> callback);
    tab_builder(std::unique_ptr<control_builder> content, std::function<void()> callback);

    resource_loader* menus = nullptr;
    const char* menu_name = nullptr;
    bool selected = false;
    bool left_of_selected = false;
    bool right_of_selected = false;

    void update(control& existing) override;
};
