// Short ways for page updates to make their effects. Each consumes its texts and commands.
#pragma once

#include "corvane/browse/effects/app_effect.h"

#include <cstdint>
#include <functional>
#include <string>

app_effect make_dialog_app_effect(dialog_effect dialog);
app_effect make_repository_app_effect(repository_effect effect);
// Runs the command; text is what the command history shows for it.
repository_effect make_repository_effect(std::string text, git_command command);
// on_confirm runs only when the user presses the captioned button.
// Effects carry std::functions: each answer is one call, and its lambda posts a message.
dialog_effect make_confirmation_dialog(std::string message, std::string title, std::string button_caption,
                                       std::function<void()> on_confirm);
app_effect make_timeout_app_effect(std::function<void()> callback, int32_t milliseconds);
// Opens the repository that holds path, in a tab that is selected.
app_effect make_open_repository_app_effect(std::string path);
// Focuses the target.
app_effect make_focus_app_effect(page_control target);
// Focuses the target, then sets its selection.
control_effect make_focus_and_select_effect(page_control target, std::vector<text_selection_range> selection);
