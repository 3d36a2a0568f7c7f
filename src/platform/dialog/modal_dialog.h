// The modal state every platform dialog holds while it is open, and how a dialog box is shown:
// from the headless script, else through the window layer's hook.
#pragma once

#include "platform/px_dialog.h"

#include <optional>

// Raises modal_dialog_depth; the first level ends any pointer capture.
void enter_modal_dialog();
void leave_modal_dialog();

class modal_dialog_scope {
public:
    modal_dialog_scope() { enter_modal_dialog(); }
    ~modal_dialog_scope() { leave_modal_dialog(); }
    modal_dialog_scope(const modal_dialog_scope&) = delete;
    modal_dialog_scope& operator=(const modal_dialog_scope&) = delete;
};

// Headless: records the dialog and takes the script's next answer, after running its while_open;
// none when the script is empty or another backend runs.
std::optional<px_headless_dialog_answer> scripted_dialog_answer(const px_dialog_box& box);

// The script's answer, else the hook's; -1 when neither answers. Call inside the modal state.
int show_dialog_box(px_window_t* owner, px_dialog_box& box);
