// The effect builders page updates share.
#include "corvane/browse/effects/effect_builders.h"

#include <utility>

// The variant picks its alternative from the argument's type, so the dialog becomes the first
// alternative, index 0.
app_effect make_dialog_app_effect(dialog_effect dialog) {
    return {std::move(dialog)};
}

app_effect make_repository_app_effect(repository_effect effect) {
    return {std::move(effect)};
}

// The run alternative makes kind() answer run; a caller still wraps the result with
// make_repository_app_effect before emitting it.
repository_effect make_repository_effect(std::string text, git_command command) {
    return {repository_run{std::move(text), std::move(command)}};
}

// Gives the bare dialog, which make_dialog_app_effect turns into something a page can emit.
dialog_effect make_confirmation_dialog(std::string message, std::string title, std::string button_caption,
                                       std::function<void()> on_confirm) {
    return {dialog_confirm{std::move(message), std::move(title), std::move(button_caption),
                           std::move(on_confirm)}};
}

app_effect make_timeout_app_effect(std::function<void()> callback, int32_t milliseconds) {
    return {timeout_effect{std::move(callback), milliseconds}};
}

app_effect make_open_repository_app_effect(std::string path) {
    return {open_repository_at_effect{std::move(path)}};
}

// The selection stays empty, since plain focus leaves it unread.
app_effect make_focus_app_effect(page_control target) {
    control_effect effect;
    effect.kind = control_effect_kind::focus;
    effect.target = target;
    return {std::move(effect)};
}

// Stays a control_effect, so the caller wraps it. A single range {0, 3} selects the first three
// positions, with the caret after them.
control_effect make_focus_and_select_effect(page_control target,
                                            std::vector<text_selection_range> selection) {
    control_effect effect;
    effect.kind = control_effect_kind::focus_and_select;
    effect.target = target;
    effect.selection = std::move(selection);
    return effect;
}
