// Message boxes, the confirmation and the Yes/No/Cancel question, shown as our own dialog boxes.
#include "platform/dialog/modal_dialog.h"
#include "platform/state/platform_state.h"

#include <cassert>
#include <utility>

namespace {

// Only null selects the fallback: an empty string is kept, so a caption of "" gives a button
// without a label.
std::string or_default(const char* text, const char* fallback) {
    return text ? std::string(text) : std::string(fallback);
}

std::string title_or_application(const char* title) {
    return title ? std::string(title) : px_state.application_name;
}

// Gives the index into box.buttons, or -1 when nothing could show the box. The scope supplies the
// modal state show_dialog_box expects and ends it even if an exception passes through.
int run_box(px_window_t* window, px_dialog_box& box) {
    modal_dialog_scope modal;
    return show_dialog_box(window, box);
}

// There is only one button, so the index run_box gives is dropped.
void show_plain(px_window_t* window, substring text, px_dialog_kind kind) {
    px_dialog_box box;
    box.kind = kind;
    box.title = px_state.application_name;
    box.text = text.to_string();
    box.buttons = {"OK"};
    run_box(window, box);
}

} // namespace

void px_show_message(px_window_t* window, substring text) {
    show_plain(window, text, px_dialog_kind::message);
}

void px_show_error_message(px_window_t* window, substring text) {
    show_plain(window, text, px_dialog_kind::error);
}

bool px_confirm(px_window_t* window, const char* main_text, const char* title, const char* caption) {
    px_dialog_box box;
    box.kind = px_dialog_kind::confirm;
    box.title = title_or_application(title);
    box.text = or_default(main_text, "");
    box.buttons = {or_default(caption, "OK"), "Cancel"};
    // Only button 0, the caption, agrees. Cancel is 1 and a box nobody answered is -1, and both
    // give false.
    return run_box(window, box) == 0;
}

px_dialog_action_t px_yes_no_cancel(px_window_t* window, const char* main_text, const char* title,
                                    const char* yes_caption, const char* no_caption) {
    px_dialog_box box;
    box.kind = px_dialog_kind::question;
    box.title = title_or_application(title);
    box.text = or_default(main_text, "");
    box.buttons = {or_default(yes_caption, "Yes"), or_default(no_caption, "No"), "Cancel"};
    // The cases follow the order of the buttons above, so reordering one means changing the other.
    // Cancel (2) and an unanswered box (-1) share the default.
    switch (run_box(window, box)) {
    case 0:
        return px_dialog_yes;
    case 1:
        return px_dialog_no;
    default:
        return px_dialog_cancel;
    }
}

void show_message_box(px_window_t* window, const char* main_text, const char* title, const char* caption,
                      std::function<void(bool)> completion) {
    assert(completion);
    // The argument is worked out first, so the box is closed and the modal state left before the
    // completion runs, and it may open another dialog at the outer level.
    completion(px_confirm(window, main_text, title, caption));
}

void show_yes_no_cancel(px_window_t* window, const char* main_text, const char* title,
                        const char* yes_caption, const char* no_caption,
                        std::function<void(px_dialog_action_t)> completion) {
    assert(completion);
    completion(px_yes_no_cancel(window, main_text, title, yes_caption, no_caption));
}
