// One argument step of a command in the command palette. Only its lifetime is fixed here; the
// palette that walks the steps adds their operations.
#pragma once

// A listener interface: the palette will put several related operations of one step to it.
class command_input_handler {
public:
    virtual ~command_input_handler() = default;
};
