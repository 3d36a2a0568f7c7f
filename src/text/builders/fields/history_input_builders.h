// The controls of a history input: its text field in a container that steps through the entries
// with the line-moving keys, and the dropdown button that picks an entry.
#pragma once

#include "core/history/history_input.h"
#include "text/builders/fields/history_move_command.h"
#include "ui/builders/containers/basic_container_builder.h"
#include "ui/controls/tree/basic_container_control.h"

#include <functional>
#include <memory>

class constant_size_text_builder;
class icon_dropdown_list_button_builder;
class text_builder;
class text_control_environment;

using history_input_send = std::function<void(history_input_message)>;

// Main thread. Holds the text field's scroll area as its only child.
class history_container : public basic_container_control, public history_command_listener {
public:
    explicit history_container(history_input_send send) : send_(std::move(send)) {}

    void previous_entry() override;
    void next_entry() override;
    // The content of the scroll area that is the first child.
    skyline_text_control* text_control() override;

    void create_commands(std::vector<std::unique_ptr<command>>& list) override;
    // The field inside has a "move" of its own, and commands reach the deepest control first: the
    // container offers its "move" before the field does, and lets the field have the key whenever
    // its own is disabled.
    bool preview_message(message_kind kind, control_message& message) override;

private:
    history_input_send send_;
};

class history_container_builder : public basic_container_builder {
public:
    history_container_builder(std::unique_ptr<control_builder> child, history_input_send send)
        : basic_container_builder(std::move(child)), send(std::move(send)) {}

    // An existing container keeps the callback it was made with.
    history_input_send send;

protected:
    SP<control> make() override;
    bool accepts(control* existing) override;
};

// The input's field: a text field that follows the input's text, in a scroll area, in a history
// container. customise may set the field's settings file, placeholder and the like.
std::unique_ptr<control_builder> render_input(const history_input& input,
                                              text_control_environment* environment,
                                              const std::function<void(text_builder&)>& customise,
                                              history_input_send send);

// The button listing the first eight entries; picking one sends its position. The caller may give
// it a theme class and a tool tip.
std::unique_ptr<icon_dropdown_list_button_builder> render_history_dropdown(const history_input& input,
                                                                           history_input_send send);
