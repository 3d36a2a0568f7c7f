// Dialogs a page asks for. Continuations run only for a real answer, never for Cancel.
#pragma once

#include "core/text/substring.h"

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

// One entry of a save picker's file-type list: its display name and its extensions, written
// without "*."; the texts must outlive the dialog.
struct file_filter {
    substring name;
    std::vector<substring> extensions;
};

enum class dialog_effect_kind : int32_t {
    error = 0,
    confirm = 1,
    question = 2,
    pick_folders = 3,
    open_file = 4,
    save_file = 5,
};

// Dialogs answer through std::functions: one answer, once, to a lambda that posts a message.
struct dialog_error {
    std::string text;
};

// One captioned button and Cancel; on_confirm only for the button.
struct dialog_confirm {
    std::string message;
    std::string title;
    std::string button_caption;
    std::function<void()> on_confirm;
};

// Two captioned buttons and Cancel: true for the first, false for the second, nothing for Cancel.
struct dialog_question {
    std::string message;
    std::string title;
    std::string yes_caption;
    std::string no_caption;
    std::function<void(bool)> on_answer;
};

struct dialog_pick_folders {
    std::string start_folder;
    bool allow_several = false;
    std::function<void(std::vector<std::string>)> on_chosen;
};

// No filters, one file.
struct dialog_open_file {
    std::function<void(std::vector<std::string>)> on_chosen;
};

struct dialog_save_file {
    std::vector<file_filter> filters;
    std::string folder;
    std::string file_name;
    std::string default_extension;
    std::function<void(std::string)> on_chosen;
};

using dialog_payload = std::variant<dialog_error, dialog_confirm, dialog_question, dialog_pick_folders,
                                    dialog_open_file, dialog_save_file>;

// The kind is the payload's index.
struct dialog_effect {
    dialog_payload payload;

    dialog_effect_kind kind() const { return static_cast<dialog_effect_kind>(payload.index()); }
};
