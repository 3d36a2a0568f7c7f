/*
 * Asks for one path in a dialog box and repeats until the path fits the request or the box is
 * cancelled. The request chooses the box's wording and start path; each answer is made absolute,
 * completed and checked against the file system, and the reason for a refusal becomes the note of
 * the next round. The caller must already hold the modal state, because the boxes are shown
 * without entering it here.
 */
#include "platform/dialog/path_prompt.h"

#include "core/fs/path.h"
#include "platform/dialog/modal_dialog.h"

#include <sys/stat.h>

namespace {

enum class path_kind { missing, file, folder };

// stat follows links, so a link to a folder counts as a folder and a dangling one as missing. Any
// other failure, such as a parent that may not be searched, also counts as missing.
path_kind kind_of(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return path_kind::missing;
    return S_ISDIR(info.st_mode) ? path_kind::folder : path_kind::file;
}

px_dialog_box prompt_box(const picker_request& request) {
    px_dialog_box box;
    box.kind = px_dialog_kind::path_prompt;
    switch (request.kind) {
    case px_dialog_kind::save_file:
        box.title = "Save File";
        box.text = "Save as:";
        box.buttons = {"Save", "Cancel"};
        break;
    case px_dialog_kind::select_folder:
        box.title = "Select Folder";
        box.text = "Folder:";
        box.buttons = {"Select", "Cancel"};
        break;
    case px_dialog_kind::message:
    case px_dialog_kind::error:
    case px_dialog_kind::confirm:
    case px_dialog_kind::question:
    case px_dialog_kind::open_file:
    case px_dialog_kind::path_prompt:
        box.title = "Open File";
        box.text = "File to open:";
        box.buttons = {"Open", "Cancel"};
        break;
    }
    box.path = picker_start_path(request);
    return box;
}

std::string types_note(const picker_request& request) {
    // filter_index counts from 1. An index of 0 wraps to a huge value, which the bound check below
    // turns into an empty note.
    const size_t index = static_cast<size_t>(request.filter_index - 1);
    if (request.filters.size() < 2 || index >= request.filters.size())
        return {};
    return "Type: " + request.filters[index].label;
}

// Why the path does not fit the request; empty when it does.
std::string refusal(const picker_request& request, const std::string& path) {
    const path_kind kind = kind_of(path);
    switch (request.kind) {
    case px_dialog_kind::select_folder:
        if (kind == path_kind::folder)
            return {};
        if (request.may_be_new)
            return kind == path_kind::missing ? std::string() : path + " is a file";
        return "No folder " + path;
    case px_dialog_kind::save_file:
        if (kind == path_kind::folder)
            return path + " is a folder";
        // The target itself may be missing, but its folder has to exist, since nothing here
        // creates one.
        if (kind_of(path_directory(path).to_string()) != path_kind::folder)
            return "No folder " + path_directory(path).to_string();
        return {};
    case px_dialog_kind::message:
    case px_dialog_kind::error:
    case px_dialog_kind::confirm:
    case px_dialog_kind::question:
    case px_dialog_kind::open_file:
    case px_dialog_kind::path_prompt:
        break;
    }
    if (kind == path_kind::folder)
        return path + " is a folder";
    return kind == path_kind::file ? std::string() : "No file " + path;
}

} // namespace

bool save_target_confirmed(px_window_t* owner, const std::string& path) {
    // Only an existing file raises the question; a folder passes too, which is why run_path_prompt
    // runs refusal first.
    if (kind_of(path) != path_kind::file)
        return true;
    px_dialog_box box;
    box.kind = px_dialog_kind::confirm;
    box.title = "Save File";
    box.text = path + " already exists. Replace it?";
    box.buttons = {"Replace", "Cancel"};
    // Index 1 is Cancel, so the default choice keeps the existing file.
    box.default_button = 1;
    return show_dialog_box(owner, box) == 0;
}

px_paths_answer run_path_prompt(px_window_t* owner, const picker_request& request) {
    // One box serves all rounds, so the path typed last is still there to correct after a refusal.
    px_dialog_box box = prompt_box(request);
    box.note = types_note(request);
    for (;;) {
        if (show_dialog_box(owner, box) != 0)
            return std::nullopt;
        if (box.path.empty())
            continue;
        std::string path = path_join(request.folder, box.path);
        // "/tmp//" becomes "/tmp", while the size check keeps "/" itself from becoming empty.
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        // Done before the checks, so that both the refusal and the replace question concern the
        // name that is finally returned.
        if (request.kind == px_dialog_kind::save_file)
            path = with_default_extension(path, request.default_extension);
        if (std::string why = refusal(request, path); !why.empty()) {
            box.note = std::move(why);
            continue;
        }
        if (request.kind == px_dialog_kind::save_file && !save_target_confirmed(owner, path))
            continue;
        return std::vector<std::string>{path};
    }
}
