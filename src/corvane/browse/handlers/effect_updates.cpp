// The kinds that only hand the application an effect: an error box, the focus highlight, a dialog.
#include "corvane/browse/handlers/effect_updates.h"

#include "corvane/browse/effects/effect_builders.h"

#include <utility>

void handle_message(page_parts<>, const browse_page_update_call& call, browse_messages::show_error& message) {
    call.emit(make_dialog_app_effect(dialog_effect{dialog_error{std::move(message.text)}}));
}

void handle_message(page_parts<>, const browse_page_update_call& call, browse_messages::focus_highlight&) {
    control_effect highlight;
    highlight.kind = control_effect_kind::show_focus_highlight;
    call.emit(app_effect{std::move(highlight)});
}

void handle_message(page_parts<>, const browse_page_update_call& call,
                    browse_messages::show_dialog& message) {
    call.emit(make_dialog_app_effect(std::move(message.dialog)));
}
