/*
 * Tracks how deeply modal dialogs are nested and finds the answer to a dialog box: the next
 * scripted answer in a headless run, else the installed hook, else -1 after logging the text. The
 * script queue, the record of shown boxes and the hook are shared by all dialogs, so answers must
 * be queued in the order the dialogs will open.
 */
#include "platform/dialog/modal_dialog.h"

#include "core/base/log.h"
#include "platform/px_headless.h"
#include "platform/px_input.h"
#include "platform/px_timeouts.h"

#include <deque>
#include <utility>

namespace {

px_dialog_box_hook box_hook = nullptr;
std::deque<px_headless_dialog_answer> script;
std::vector<px_dialog_box> shown;

} // namespace

void enter_modal_dialog() {
    if (++modal_dialog_depth == 1)
        px_release_capture();
}

void leave_modal_dialog() {
    --modal_dialog_depth;
}

void px_set_dialog_box_hook(px_dialog_box_hook hook) {
    box_hook = hook;
}

void px_headless_queue_dialog_answer(px_headless_dialog_answer answer) {
    script.push_back(std::move(answer));
}

void px_headless_clear_dialogs() {
    script.clear();
    shown.clear();
}

const std::vector<px_dialog_box>& px_headless_dialogs_shown() {
    return shown;
}

std::optional<px_headless_dialog_answer> scripted_dialog_answer(const px_dialog_box& box) {
    if (!px_headless_active())
        return std::nullopt;
    // Recorded before the script is looked at, so a box that finds no answer is listed too.
    shown.push_back(box);
    if (script.empty())
        return std::nullopt;
    // Taken off the queue before while_open runs, so a dialog opened from there gets the next
    // answer and not this one again.
    px_headless_dialog_answer answer = std::move(script.front());
    script.pop_front();
    if (answer.while_open)
        answer.while_open();
    return answer;
}

int show_dialog_box(px_window_t* owner, px_dialog_box& box) {
    if (std::optional<px_headless_dialog_answer> answer = scripted_dialog_answer(box)) {
        // A scripted prompt answer types its first path.
        if (box.kind == px_dialog_kind::path_prompt && answer->paths && !answer->paths->empty())
            box.path = answer->paths->front();
        return answer->button;
    }
    if (!box_hook) {
        // Nothing can draw the box: the text at least reaches the log.
        log_stream() << box.title << ": " << box.text;
        // No button has index -1, so callers that compare with 0 take it as a refusal.
        return -1;
    }
    return box_hook(owner, box);
}
