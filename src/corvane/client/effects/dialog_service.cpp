// Platform dialogs owned by the tab's window. Each continuation runs only for a real answer.
#include "corvane/client/effects/app_service.h"

#include "platform/px_dialog.h"

#include <vector>

namespace {

// The run overloads cover the payload's alternatives, and dialog_service::apply picks one by type.
// This one has no continuation, as an error message asks nothing.
void run(px_window_t* owner, dialog_error& d) {
    px_show_error_message(owner, d.text);
}

void run(px_window_t* owner, dialog_confirm& d) {
    // The dialog is asked first, so it is shown even when no continuation is set.
    if (px_confirm(owner, d.message.c_str(), d.title.c_str(), d.button_caption.c_str()) && d.on_confirm)
        d.on_confirm();
}

void run(px_window_t* owner, dialog_question& d) {
    // Yes calls on_answer with true and No with false; Cancel calls nothing, so the asker cannot
    // take it for a No.
    const px_dialog_action_t answer = px_yes_no_cancel(owner, d.message.c_str(), d.title.c_str(),
                                                       d.yes_caption.c_str(), d.no_caption.c_str());
    if (answer != px_dialog_cancel && d.on_answer)
        d.on_answer(answer == px_dialog_yes);
}

void run(px_window_t* owner, dialog_pick_folders& d) {
    // The continuation is moved into the callback, so it does not depend on d once the dialog has
    // been handed over.
    show_folder_dialog(owner, d.start_folder, d.allow_several,
                       [on_chosen = std::move(d.on_chosen)](px_paths_answer answer) {
                           // An empty answer holds no paths, so it must be tested before it is
                           // dereferenced.
                           if (answer && on_chosen)
                               on_chosen(std::move(*answer));
                       });
}

void run(px_window_t* owner, dialog_open_file& d) {
    show_open_dialog(owner, {}, {}, 0, [on_chosen = std::move(d.on_chosen)](px_paths_answer answer) {
        if (answer && on_chosen)
            on_chosen(std::move(*answer));
    });
}

// Converts the filters one for one and keeps their order; an empty list stays empty.
std::vector<px_file_filter> platform_filters(const std::vector<file_filter>& filters) {
    std::vector<px_file_filter> converted;
    converted.reserve(filters.size());
    for (const file_filter& filter : filters)
        converted.push_back({filter.name, filter.extensions});
    return converted;
}

void run(px_window_t* owner, dialog_save_file& d) {
    show_save_dialog(owner, platform_filters(d.filters), d.folder, d.file_name, d.default_extension,
                     [on_chosen = std::move(d.on_chosen)](px_path_answer answer) {
                         if (answer && on_chosen)
                             on_chosen(std::move(*answer));
                     });
}

} // namespace

void dialog_service::apply(dialog_effect&& effect) {
    // The effect is ours now: its continuation lives as long as the dialog is open.
    dialog_effect owned = std::move(effect);
    // The owner is read here, as the dialog opens, and the generic lambda takes the payload by
    // reference so that run can move the continuation out.
    std::visit([this](auto& d) { run(native_window, d); }, owned.payload);
}
