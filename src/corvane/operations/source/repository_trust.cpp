// git's ownership rule for repositories, and "safe.directory".
#include "corvane/operations/source/repository_trust.h"

#include "core/fs/path.h"
#include "core/text/substring.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// As git decides it: the effective user, or the user who ran sudo when we run as root.
uid_t owner_we_run_as() {
    // The effective id is used rather than the real one, so only a process running as root ever
    // looks at SUDO_UID.
    const uid_t effective = geteuid();
    if (effective != 0)
        return effective;
    const char* sudo_uid = getenv("SUDO_UID");
    if (!sudo_uid || !*sudo_uid)
        return effective;
    char* end = nullptr;
    const unsigned long parsed = strtoul(sudo_uid, &end, 10);
    // strtoul leaves end at the first character it did not read: "1000" is used up and gives 1000,
    // while "1000x" stops at the x and keeps root's id.
    return *end ? effective : static_cast<uid_t>(parsed);
}

// lstat looks at a symbolic link itself, not its target, so the link's own owner counts. A path
// that cannot be examined is not owned.
bool owned_by(const std::string& path, uid_t user) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && info.st_uid == user;
}

std::string trimmed(const std::string& text) {
    size_t first = 0;
    size_t last = text.size();
    // The cast is needed because isspace is undefined for negative char values. The bound on first
    // makes all-blank text come out empty.
    while (first < last && isspace(static_cast<unsigned char>(text[first])))
        ++first;
    while (last > first && isspace(static_cast<unsigned char>(text[last - 1])))
        --last;
    return text.substr(first, last - first);
}

std::string lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return text;
}

// The "safe.directory" values of one file in order; "" resets the list, as in git. Includes are
// not followed.
void read_safe_directories(const std::string& path, std::vector<std::string>& values) {
    // A file that cannot be opened yields no lines and leaves values as it was.
    std::ifstream file(path);
    std::string line;
    bool in_safe = false;
    while (std::getline(file, line)) {
        std::string text = trimmed(line);
        if (text.empty() || text[0] == '#' || text[0] == ';')
            continue;
        // The rest of a header line is parsed as an entry, so "[safe] directory = /x" works on one
        // line. A header with a subsection does not equal "safe" and turns the section off.
        if (text[0] == '[') {
            const size_t close = text.find(']');
            in_safe = close != std::string::npos && lower(trimmed(text.substr(1, close - 1))) == "safe";
            text = close == std::string::npos ? std::string() : trimmed(text.substr(close + 1));
            if (text.empty())
                continue;
        }
        if (!in_safe)
            continue;
        // Without "=", substr(0, npos) takes the whole line as the key, so a bare "directory" has
        // an empty value and resets the list.
        const size_t equals = text.find('=');
        if (lower(trimmed(text.substr(0, equals))) != "directory")
            continue;
        std::string value = equals == std::string::npos ? std::string() : trimmed(text.substr(equals + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // values is shared by all the files read, so the reset also drops entries from earlier
        // files.
        if (value.empty())
            values.clear();
        else
            values.push_back(value);
    }
}

std::string resolved(const std::string& path) {
    char buffer[PATH_MAX];
    return realpath(path.c_str(), buffer) ? std::string(buffer) : path;
}

} // namespace

bool repository_is_trusted(const std::string& git_dir, const std::string& work_tree,
                           const std::vector<ostrel::config_file>& config_files) {
    const uid_t user = owner_we_run_as();
    if ((work_tree.empty() || owned_by(work_tree, user)) && owned_by(git_dir, user))
        return true;
    std::vector<std::string> listed;
    for (const ostrel::config_file& file : config_files)
        if (file.level != ostrel::config_level::repository)
            read_safe_directories(file.path, listed);
    const std::string checked = resolved(work_tree.empty() ? git_dir : work_tree);
    for (const std::string& value : listed) {
        if (value == "*")
            return true;
        // value[0] exists because empty values are never stored. "~/src" becomes the home
        // directory followed by "/src".
        const std::string expanded = value[0] == '~' ? home_directory() + value.substr(1) : value;
        if (expanded == checked)
            return true;
    }
    return false;
}
