// Rendering a history input and stepping it from the keyboard.
#include "text/builders/fields/history_input_builders.h"

#include "text/builders/fields/text_builder.h"
#include "ui/builders/containers/scroll_area_builder.h"
#include "ui/builders/menus/dropdown_list_button.h"
#include "ui/controls/tree/control_message.h"
#include "ui/widgets/scroll/scroll_area_control.h"

#include <charconv>
#include <cstring>

// Builds a history input's field and dropdown and turns what the user does with them into messages
// for a send callback. Edits send text_changed, the "move" command sends older or newer, and a
// picked entry sends select with its position. The history itself is not changed here: the
// receiver of the messages does that, and the field follows the input's text.
void history_container::previous_entry() {
    send_({history_input_message::older, {}, 0});
}

void history_container::next_entry() {
    send_({history_input_message::newer, {}, 0});
}

// Relies on the nesting that render_input builds: container, scroll area, field. A missing or
// different control at either step gives null, which disables the "move" command.
skyline_text_control* history_container::text_control() {
    auto* area = dynamic_cast<scroll_area_control*>(first_child());
    return area ? dynamic_cast<skyline_text_control*>(area->content()) : nullptr;
}

void history_container::create_commands(std::vector<std::unique_ptr<command>>& list) {
    basic_container_control::create_commands(list);
    make_history_move_command(this, list);
}

bool history_container::preview_message(message_kind kind, control_message& message) {
    if (kind == message_kind::run_command && message.name == substring("move")) {
        // A message may come without arguments or context, while run_command takes both by
        // reference, so shared empty ones stand in.
        static const value no_arguments;
        static const context_variable_map no_context;
        // True ends the message here, so the field's own "move" does not run on top of the history
        // step. Otherwise the message goes on to the base class.
        if (run_command(message.name, message.arguments ? *message.arguments : no_arguments,
                        message.context ? *message.context : no_context))
            return true;
    }
    return basic_container_control::preview_message(kind, message);
}

SP<control> history_container_builder::make() {
    SP<control> container(new history_container(send));
    add_and_focus_child(*container, child->create().get());
    return container;
}

bool history_container_builder::accepts(control* existing) {
    return dynamic_cast<history_container*>(existing) != nullptr;
}

std::unique_ptr<control_builder> render_input(const history_input& input,
                                              text_control_environment* environment,
                                              const std::function<void(text_builder&)>& customise,
                                              history_input_send send) {
    auto field = std::make_unique<constant_size_text_builder>(environment, input.text());
    // A text chosen from the history replaces what the field holds.
    field->sync_text = true;
    // Takes a copy of send, because the original is moved into the container builder at the end.
    field->on_modified = [send](const std::string& text) {
        send({history_input_message::text_changed, text, 0});
    };
    // Runs after the field's own setup, so customise sees sync_text and on_modified already set
    // and can replace them.
    if (customise)
        customise(*field);
    auto area = std::make_unique<scroll_area_builder>(std::move(field));
    area->content_decides_scrolling = 0;
    return std::make_unique<history_container_builder>(std::move(area), std::move(send));
}

std::unique_ptr<icon_dropdown_list_button_builder> render_history_dropdown(const history_input& input,
                                                                           history_input_send send) {
    auto on_select = [send = std::move(send)](const char* chosen) {
        int32_t position = 0;
        const char* end = chosen + std::strlen(chosen);
        // The whole string has to be a number: "3" sends position 3, while "3x" stops before its
        // end and an empty string gives an error, so both are ignored.
        auto [stop, error] = std::from_chars(chosen, end, position);
        // The values are the positions this button was made with; anything else is not an entry.
        if (error != std::errc() || stop != end)
            return;
        send({history_input_message::select, {}, position});
    };
    auto button =
        std::make_unique<icon_dropdown_list_button_builder>("", input.dropdown(), std::move(on_select));
    button->icon_class = "icon_dropdown_button";
    return button;
}
