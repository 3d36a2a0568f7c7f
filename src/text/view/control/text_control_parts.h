// The parts a text control takes from the layers above it, handed in with its construction record:
// the table of its text commands and the factory of its buffer's inline diff phantoms.
#pragma once

#include <memory>
#include <vector>

class TextBuffer;
class command;
class skyline_text_control;
struct text_control_init_data;
struct view_services;

struct text_control_parts {
    // Appends the control's text commands in table order; those marked so only outside widgets.
    void (*append_commands)(skyline_text_control* control, bool is_widget,
                            std::vector<std::unique_ptr<command>>& list) = nullptr;
    // Installs on buffer the factory that makes its inline diff phantoms, in views made with services.
    void (*install_inline_diff)(TextBuffer& buffer, const view_services& services,
                                const text_control_init_data& init) = nullptr;
};
