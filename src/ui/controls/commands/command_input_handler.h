// One argument step of a command in the command palette. Only its lifetime is fixed here; the
// palette that walks the steps adds their operations.
#pragma once

class command_input_handler {
public:
    virtual ~command_input_handler() = default;
};
