/*
 * Answers dialog calls at once without showing anything: the pickers report no choice,
 * confirmations are declined, the three-way question is cancelled and messages are dropped. Each
 * completion runs inside the call that received it, so the caller's state must be ready before the
 * call. message_boxes.cpp and pickers.cpp define the same functions, so a program links either
 * those or this one.
 */
#include "platform/px_dialog.h"

#include <utility>

// No path is the same answer a cancelled picker gives, so callers need no separate case for it.
void px_open_file_dialog(px_window_t*, const std::vector<px_file_filter>&, substring, uint32_t,
                         px_paths_completion completion, void* user_data) {
    completion(std::nullopt, user_data);
}
void px_save_file_dialog(px_window_t*, const std::vector<px_file_filter>&, substring, substring, substring,
                         px_path_completion completion, void* user_data) {
    completion(std::nullopt, user_data);
}
void px_select_folder_dialog(px_window_t*, substring, bool, px_paths_completion completion, void* user_data) {
    completion(std::nullopt, user_data);
}

void show_open_dialog(px_window_t*, const std::vector<px_file_filter>&, substring, uint32_t,
                      std::function<void(px_paths_answer)> completion) {
    completion(std::nullopt);
}
void show_save_dialog(px_window_t*, const std::vector<px_file_filter>&, substring, substring, substring,
                      std::function<void(px_path_answer)> completion) {
    completion(std::nullopt);
}
void show_folder_dialog(px_window_t*, substring, bool, std::function<void(px_paths_answer)> completion) {
    completion(std::nullopt);
}

void px_show_message(px_window_t*, substring) {}
void px_show_error_message(px_window_t*, substring) {}

// False equals pressing Cancel, so the action being confirmed does not go ahead.
bool px_confirm(px_window_t*, const char*, const char*, const char*) {
    return false;
}
px_dialog_action_t px_yes_no_cancel(px_window_t*, const char*, const char*, const char*, const char*) {
    return px_dialog_cancel;
}
void show_message_box(px_window_t*, const char*, const char*, const char*,
                      std::function<void(bool)> completion) {
    completion(false);
}
void show_yes_no_cancel(px_window_t*, const char*, const char*, const char*, const char*,
                        std::function<void(px_dialog_action_t)> completion) {
    completion(px_dialog_cancel);
}
