// The rules the file and folder pickers follow whatever shows them: the file-type list ("All
// Files" first), which suggested names are filled in, which type the default extension selects,
// and the desktop picker's arguments and answer.
#pragma once

#include "platform/px_dialog.h"

#include <string>
#include <vector>

// One entry of the type list as shown: "Images (*.png;*.jpg)" with the patterns *.png and *.jpg.
struct picker_filter {
    std::string label;
    std::vector<std::string> patterns;
};

// "All Files" (every file) first, then each filter in order.
std::vector<picker_filter> picker_filter_list(const std::vector<px_file_filter>& filters);

// A name to start the save picker with: not empty, not ending in a space or '.', and free of
// "\t\n\r\\/:*?\"|<>".
bool suggested_name_usable(substring name);

// The 1-based entry of picker_filter_list that lists the extension exactly: 2 + the position of the
// first such filter, 1 ("All Files") when none does.
int default_filter_index(const std::vector<px_file_filter>& filters, substring extension);

// One picker call as the runners see it.
struct picker_request {
    px_dialog_kind kind = px_dialog_kind::open_file; // open_file, save_file or select_folder
    std::string folder;                              // absolute, never empty
    std::string suggested_name;                      // save: usable or empty
    std::string default_extension;                   // save
    bool several = false;                            // open and folder
    bool may_be_new = false;                         // folder: a path not made yet is taken
    std::vector<picker_filter> filters;              // open and save
    int filter_index = 1;                            // save: the entry the default extension picks
};

// The folder given, else the current directory.
std::string picker_start_folder(substring folder);
// Where the picker opens: the folder with a trailing '/', and the suggested name when saving.
std::string picker_start_path(const picker_request& request);

// The desktop picker's arguments after the program name.
std::vector<std::string> zenity_arguments(const picker_request& request);
// Its answer: one path a line.
std::vector<std::string> zenity_paths(substring output);

// The default extension appended to a saved path whose name has none.
std::string with_default_extension(const std::string& path, substring extension);
