// Commands kept in creation order and found by the first name that matches: the application's own
// list, filled on first use, which repository tabs and the menu delegate reach through a fallback
// lookup.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "core/text/substring.h"
#include "ui/controls/commands/command.h"

// Answers a name no control on the path offered, or none.
// std::function for the lookup and factories: each is one question or job, given as a lambda.
using fallback_command_lookup = std::function<command*(substring name)>;

// Main thread.
class command_list {
public:
    using command_factory = std::function<void(std::vector<std::unique_ptr<command>>& list)>;

    explicit command_list(command_factory create_commands);

    // Fills the list when it is empty, then answers the first command of that name.
    command* find(substring name);
    size_t size() const { return commands_.size(); }

private:
    command_factory create_commands_;
    std::vector<std::unique_ptr<command>> commands_;
};
