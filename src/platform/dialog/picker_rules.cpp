/*
 * Turns picker calls into plain data and back: the type list, the start path, zenity's arguments
 * and the paths read from its output. The list and the filter index must agree on "All Files"
 * being entry 1. The newline separator requested in the arguments is likewise what the output
 * parser splits on, so each pair has to change together.
 */
#include "platform/dialog/picker_rules.h"

#include "core/fs/path.h"

#include <unistd.h>

std::vector<picker_filter> picker_filter_list(const std::vector<px_file_filter>& filters) {
    std::vector<picker_filter> list;
    list.push_back({"All Files", {"*"}});
    for (const px_file_filter& filter : filters) {
        picker_filter entry;
        std::string joined;
        for (substring extension : filter.extensions) {
            std::string pattern = "*." + extension.to_string();
            if (!joined.empty())
                joined += ';';
            joined += pattern;
            // The pattern goes into joined first, because this move gives the string away.
            entry.patterns.push_back(std::move(pattern));
        }
        entry.label = filter.name.to_string() + " (" + joined + ")";
        list.push_back(std::move(entry));
    }
    return list;
}

bool suggested_name_usable(substring name) {
    if (name.empty())
        return false;
    const char last = name[name.size() - 1];
    if (last == ' ' || last == '.')
        return false;
    return name.find_first_of("\t\n\r\\/:*?\"|<>") == nullptr;
}

// With filters for png and then jpg, "jpg" matches at i = 1 and gives 3, its place after "All
// Files" and png. The comparison is case-sensitive, so "JPG" gives 1.
int default_filter_index(const std::vector<px_file_filter>& filters, substring extension) {
    for (size_t i = 0; i < filters.size(); ++i) {
        for (substring listed : filters[i].extensions) {
            if (listed.view() == extension.view())
                return static_cast<int>(i) + 2;
        }
    }
    return 1;
}

std::string picker_start_folder(substring folder) {
    if (!folder.empty())
        return folder.to_string();
    std::string current(4096, '\0');
    // getcwd fails when the path does not fit the buffer or the directory is gone; "/" then keeps
    // the folder absolute.
    if (!getcwd(current.data(), current.size()))
        return "/";
    // Cuts the buffer at the terminator getcwd wrote; otherwise the string would keep its full
    // 4096 characters.
    current.resize(current.find('\0'));
    return current;
}

std::string picker_start_path(const picker_request& request) {
    std::string path = request.folder;
    // "/home" becomes "/home/" and "/" stays as it is, so a suggested name can be appended
    // directly.
    if (path.empty() || path.back() != '/')
        path += '/';
    if (request.kind == px_dialog_kind::save_file)
        path += request.suggested_name;
    return path;
}

std::vector<std::string> zenity_arguments(const picker_request& request) {
    std::vector<std::string> arguments{"--file-selection"};
    if (request.kind == px_dialog_kind::save_file) {
        arguments.push_back("--save");
        arguments.push_back("--confirm-overwrite");
    }
    if (request.kind == px_dialog_kind::select_folder) {
        arguments.push_back("--directory");
        // zenity's folder picker then takes a name typed for a folder that does not exist yet.
        if (request.may_be_new)
            arguments.push_back("--save");
    }
    if (request.several && request.kind != px_dialog_kind::save_file) {
        arguments.push_back("--multiple");
        // zenity separates paths with "|" by default, which may occur in a file name; a newline
        // gives the one path a line that zenity_paths reads.
        arguments.push_back("--separator=\n");
    }
    arguments.push_back("--filename=" + picker_start_path(request));
    for (const picker_filter& filter : request.filters) {
        // zenity takes a name, a bar and patterns split by spaces, as in "Images (*.png;*.jpg) |
        // *.png *.jpg".
        std::string argument = "--file-filter=" + filter.label + " |";
        for (const std::string& pattern : filter.patterns)
            argument += " " + pattern;
        arguments.push_back(std::move(argument));
    }
    return arguments;
}

// Empty lines are skipped and the last line needs no newline: "/a\n\n/b" yields two paths.
std::vector<std::string> zenity_paths(substring output) {
    std::vector<std::string> paths;
    const char* line = output.begin;
    while (line < output.end) {
        const char* end = substring(line, output.end).find_char('\n');
        if (!end)
            end = output.end;
        if (end > line)
            paths.push_back(long_path(substring(line, end)));
        line = end + 1;
    }
    return paths;
}

// The extension comes without its dot: "/tmp/a" with "txt" gives "/tmp/a.txt". A path without a
// file name is returned unchanged.
std::string with_default_extension(const std::string& path, substring extension) {
    if (extension.empty() || path_file_name(path).empty() || !path_extension(path).empty())
        return path;
    return path + "." + extension.to_string();
}
