// A container that opens a menu resource on a right click and lends its variables to the commands
// run inside it, and its builder.
#pragma once

#include <memory>

#include "core/base/context_variables.h"
#include "ui/builders/containers/basic_container_builder.h"
#include "ui/controls/tree/basic_container_control.h"

class resource_loader;

// Main thread.
class context_menu_control : public basic_container_control {
public:
    context_variable_map context;
    // Not owned.
    resource_loader* menus = nullptr;
    const char* menu_name = nullptr;

    // A single right press opens the menu (even an empty one) and is taken.
    bool handle_event(const px_event_t& event) override;
    // The container's variables replace those of the same name.
    void add_context_variables(context_variable_map& map, const vec2* point) override;

protected:
    ~context_menu_control() override = default;

private:
    void open_menu(vec2 position);
};

class context_menu_builder : public basic_container_builder {
public:
    context_menu_builder(context_variable_map context, std::unique_ptr<control_builder> child,
                         resource_loader* menus, const char* menu_name)
        : basic_container_builder(std::move(child)), context(std::move(context)), menus(menus),
          menu_name(menu_name) {}

    context_variable_map context;
    resource_loader* menus;
    const char* menu_name;

    void update(control& existing) override;

protected:
    SP<control> make() override;
    bool accepts(control* existing) override;
};
