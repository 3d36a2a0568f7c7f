// Session file names and the choice between the auto-save and the regular session.
#include "corvane/app/session/session_files.h"

std::string session_file_path(const std::string& state_directory, const char* suffix) {
    return state_directory.empty() ? std::string() : state_directory + suffix;
}

const value& choose_session_tree(const value& primary, const value& fallback) {
    // Anything but an object cannot hold windows: an auto-save that restores none must not hide
    // the regular session.
    if (!primary.is_object())
        return fallback;
    auto windows = primary.members().find("windows");
    if (windows == primary.members().end() || !windows->second.is_array() ||
        windows->second.elements().empty())
        return fallback;
    return primary;
}
