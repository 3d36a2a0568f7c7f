// Opening links and files with the desktop's handler, revealing files, the desktop folder.
#include "platform/px_shell.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <vector>

#include "core/base/log.h"
#include "core/fs/path.h"
#include "core/system/process.h"
#include "platform/shell/shell_open_rules.h"

namespace {

// Starts a helper of the desktop in a session of its own, its standard streams on /dev/null and no
// other descriptor of ours, and reaps it when it ends; when it fails, on_failure runs on the thread
// that reaped it. False when it cannot be started.
bool start_helper(const std::vector<std::string>& arguments, std::function<void()> on_failure = {}) {
    // arguments must not be empty: its first entry is the program name. When the name is not found
    // on the path, on_failure is not run; the false result is the only sign.
    const std::string program = find_program_on_path(arguments[0]);
    if (program.empty())
        return false;
    // These pointers lead into the strings of arguments, which must stay unchanged until
    // start_process returns.
    std::vector<const char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    return start_process(substring(program), static_cast<int32_t>(argv.size()), argv.data(), substring(),
                         std::move(on_failure)) != 0;
}

// Only a failure to start is logged; no on_failure is passed, so a later failure of xdg-open goes
// unreported here.
void open_with_desktop(const std::string& argument) {
    if (!start_helper({"xdg-open", argument}))
        log_stream() << "xdg-open could not be started";
}

void refuse(std::string_view text) {
    log_stream() << refusal_log_line(text);
}

std::string file_url(std::string_view path) {
    static const char digits[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (char c : path) {
        // isalnum is undefined for negative values, which a plain char above 0x7F can be.
        const unsigned char u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~')
            url += c;
        else
            url += {'%', digits[u >> 4], digits[u & 15]};
    }
    return url;
}

// Empty means nothing found yet, so a failed lookup is tried again on the next call.
std::string cached_desktop;

} // namespace

void px_shell_open(std::string_view text) {
    // What gets opened is the returned argument, not text: for a file that is the resolved path.
    if (auto argument = shell_open_argument(text))
        open_with_desktop(*argument);
    else
        refuse(text);
}

void px_open_file(std::string_view path) {
    if (auto argument = open_file_argument(path))
        open_with_desktop(*argument);
    else
        refuse(path);
}

void px_reveal_in_folder(std::string_view folder, std::string_view file) {
    if (folder.empty())
        return;
    std::string folder_path(folder);
    if (!folder_path.ends_with('/'))
        folder_path += '/';
    // Only a bare file name can be shown as an item of the folder; an empty one or one with a
    // slash just opens the folder.
    if (!file.empty() && file.find('/') == std::string_view::npos) {
        // With --print-reply dbus-send waits for the answer, so an error reply ends it with a
        // failure status and triggers the fallback. The fallback captures folder_path by value
        // because it runs on the reaping thread, possibly after this function has returned.
        const std::vector<std::string> show_items = {"dbus-send",
                                                     "--session",
                                                     "--print-reply",
                                                     "--dest=org.freedesktop.FileManager1",
                                                     "/org/freedesktop/FileManager1",
                                                     "org.freedesktop.FileManager1.ShowItems",
                                                     "array:string:" +
                                                         file_url(folder_path + std::string(file)),
                                                     "string:"};
        // Without a file manager answering on the session bus, the folder opens instead.
        if (start_helper(show_items, [folder_path] { start_helper({"xdg-open", folder_path}); }))
            return;
    }
    // Reached without a bare file name, or when dbus-send could not be started.
    if (!start_helper({"xdg-open", folder_path}))
        log_stream() << "xdg-open could not be started";
}

std::string px_desktop_directory() {
    if (!cached_desktop.empty())
        return cached_desktop;
    const std::string home_dir = home_directory_from_environment();
    std::string config = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
    if (config.empty() && !home_dir.empty())
        config = home_dir + "/.config";
    std::string found;
    if (!config.empty()) {
        // When the file cannot be opened, getline fails at once and the fallback below decides.
        std::ifstream dirs(config + "/user-dirs.dirs");
        std::string line;
        while (std::getline(dirs, line)) {
            // The loop does not stop at a match, so the last usable entry wins.
            if (!line.starts_with("XDG_DESKTOP_DIR="))
                continue;
            // 16 is the length of "XDG_DESKTOP_DIR=".
            std::string value = line.substr(16);
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            // With the home directory /home/u, "$HOME/Desk" becomes "/home/u/Desk".
            if (value.starts_with("$HOME"))
                value = home_dir + value.substr(5);
            // A relative value is ignored and leaves an earlier match in place.
            if (value.starts_with("/"))
                found = value;
        }
    }
    if (found.empty() && !home_dir.empty())
        found = home_dir + "/Desktop";
    cached_desktop = found;
    return found;
}
