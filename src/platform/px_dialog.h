// Dialogs the platform shows: file and folder pickers, message boxes, a one-button confirmation and
// a Yes/No/Cancel question. Every call is modal: it runs a nested loop on the main thread and answers
// exactly once, through its completion or its return value, before it returns. Main thread only.
#pragma once

#include "core/text/substring.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct px_window_t;

// One entry of a picker's file-type list; extensions are written without "*." (png, jpg).
struct px_file_filter {
    substring name;
    std::vector<substring> extensions;
};

// The answer of px_yes_no_cancel.
enum px_dialog_action_t : int {
    px_dialog_cancel = 0, // Cancel, Esc or the close box
    px_dialog_yes = 1,
    px_dialog_no = 2,
};

// Options of px_open_file_dialog.
enum : uint32_t {
    px_open_several_files = 0x1,
};

// Picker answers: absolute paths; no value when the user cancelled or the picker failed.
using px_paths_answer = std::optional<std::vector<std::string>>;
using px_path_answer = std::optional<std::string>;
// Completions: the px_ functions take a plain function and user pointer (C-shaped, no heap state);
// the show_ wrappers below take a std::function for the rest of the program. Each is called once.
using px_paths_completion = void (*)(px_paths_answer answer, void* user_data);
using px_path_completion = void (*)(px_path_answer answer, void* user_data);

// An empty initial folder means the current directory. The window (may be null) owns the picker.
void px_open_file_dialog(px_window_t* window, const std::vector<px_file_filter>& filters,
                         substring initial_folder, uint32_t options, px_paths_completion completion,
                         void* user_data);
void px_save_file_dialog(px_window_t* window, const std::vector<px_file_filter>& filters,
                         substring initial_folder, substring suggested_name, substring default_extension,
                         px_path_completion completion, void* user_data);
// The folder picker has no owner window.
void px_select_folder_dialog(px_window_t* window, substring initial_folder, bool allow_several,
                             px_paths_completion completion, void* user_data);
// One folder to be made: a path that does not exist yet is taken too (the caller makes it, with the
// folders above it); a file is not.
void px_select_new_folder_dialog(px_window_t* window, substring initial_folder,
                                 px_paths_completion completion, void* user_data);

// The same with a function called once (it must not be empty).
void show_open_dialog(px_window_t* window, const std::vector<px_file_filter>& filters,
                      substring initial_folder, uint32_t options,
                      std::function<void(px_paths_answer)> completion);
void show_save_dialog(px_window_t* window, const std::vector<px_file_filter>& filters,
                      substring initial_folder, substring suggested_name, substring default_extension,
                      std::function<void(px_path_answer)> completion);
void show_folder_dialog(px_window_t* window, substring initial_folder, bool allow_several,
                        std::function<void(px_paths_answer)> completion);
void show_new_folder_dialog(px_window_t* window, substring initial_folder,
                            std::function<void(px_paths_answer)> completion);

// A message with an OK button, captioned with the application name; without a window it is owned
// by no window.
void px_show_message(px_window_t* window, substring text);
void px_show_error_message(px_window_t* window, substring text);

// A question with one button (caption, null: "OK") and Cancel; true only for the button. A null
// main text is empty, a null title the application name.
bool px_confirm(px_window_t* window, const char* main_text, const char* title, const char* caption);
// Yes (the default), No and Cancel; null captions are "Yes" and "No".
px_dialog_action_t px_yes_no_cancel(px_window_t* window, const char* main_text, const char* title,
                                    const char* yes_caption, const char* no_caption);
void show_message_box(px_window_t* window, const char* main_text, const char* title, const char* caption,
                      std::function<void(bool)> completion);
void show_yes_no_cancel(px_window_t* window, const char* main_text, const char* title,
                        const char* yes_caption, const char* no_caption,
                        std::function<void(px_dialog_action_t)> completion);

// What a dialog shows, as the window layer draws it and the headless script sees it.
enum class px_dialog_kind : int {
    message,
    error,
    confirm,
    question,
    open_file,
    save_file,
    select_folder,
    // Our own path prompt, when no desktop picker can be run.
    path_prompt,
};

struct px_dialog_box {
    px_dialog_kind kind = px_dialog_kind::message;
    std::string title;
    std::string text;
    // Captions, left to right; Enter presses default_button.
    std::vector<std::string> buttons;
    int default_button = 0;
    // The prompt's entry: the starting text, and what was typed once answered.
    std::string path;
    // The prompt's second line (the file types, or why the last path was refused).
    std::string note;
};

// Shows the box as a modal window owned by owner (may be null) and runs a nested loop until it is
// answered: the index of the pressed button, -1 for Esc or the close box. Installed by the window
// layer; without it boxes are only logged and answer -1.
using px_dialog_box_hook = int (*)(px_window_t* owner, px_dialog_box& box);
void px_set_dialog_box_hook(px_dialog_box_hook hook);

// Headless backend only: dialogs take their answers from this queue, oldest first, while it holds
// any; with it empty they show as with a window system.
struct px_headless_dialog_answer {
    // Boxes and questions: the index of the pressed button, -1 for closed.
    int button = -1;
    // Pickers.
    px_paths_answer paths;
    // Runs inside the dialog (the modal state entered) before it answers.
    std::function<void()> while_open;
};
void px_headless_queue_dialog_answer(px_headless_dialog_answer answer);
void px_headless_clear_dialogs();
// Every dialog asked for since the last clear, oldest first (also those answered by the hook).
const std::vector<px_dialog_box>& px_headless_dialogs_shown();
