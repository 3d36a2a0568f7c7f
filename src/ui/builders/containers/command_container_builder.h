// A single-child container that adds a page's commands to the command lookup of everything inside.
#pragma once

#include "ui/builders/protocol/control_builder.h"
#include "ui/controls/tree/basic_container_control.h"

#include <functional>
#include <memory>
#include <vector>

class command;

// std::function: one job, the page's own command list, given by the page as a lambda.
using add_commands_function = std::function<void(std::vector<std::unique_ptr<command>>*)>;

class command_container_control : public basic_container_control {
public:
    explicit command_container_control(add_commands_function add) : add_(std::move(add)) {}

    void create_commands(std::vector<std::unique_ptr<command>>& list) override;

private:
    add_commands_function add_;
};

class command_container_builder : public control_builder {
public:
    // The function is taken when the container is made, never on later updates.
    command_container_builder(std::unique_ptr<control_builder> child, add_commands_function add)
        : child(std::move(child)), add_commands(std::move(add)) {}

    std::unique_ptr<control_builder> child;
    add_commands_function add_commands;

    void update(control& existing) override;

protected:
    SP<control> make() override;
    bool accepts(control* existing) override;
};
