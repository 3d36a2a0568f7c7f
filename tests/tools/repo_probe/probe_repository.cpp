// Opening the probe's repository and git's path quoting.
#include "probe_repository.h"

#include "ostrel/config/config_locations.h"
#include "ostrel/layout/discovery.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

namespace repo_probe {

// Turns a directory argument into an opened_repository, loads its configuration and quotes paths
// for printing. open_repository fills the caller's struct in steps: the resolved path picks the
// root, the root gives git_dir and work_tree, and git_dir gives common_dir, whose object format is
// checked last. load_configuration reads through that struct's fs and common_dir, so it needs a
// successful open first; open_work_tree_with_config runs the two in that order and turns each
// failure into an exit status. quote_path uses none of this state.
bool open_repository(const char* directory, opened_repository& out) {
    char resolved[PATH_MAX];
    if (!realpath(directory, resolved)) {
        std::fprintf(stderr, "cannot change to '%s'\n", directory);
        return false;
    }
    const std::string absolute = resolved;
    // As git does, a directory that is itself a git directory is its own repository, even inside
    // another repository's work tree: bare, unless its config names a work tree.
    const bool bare = ostrel::is_git_dir(absolute);
    const std::string root = bare ? absolute : ostrel::find_repository(absolute, false);
    optional<ostrel::repository_location> location;
    if (!root.empty())
        location = ostrel::open_repository(root);
    if (location) {
        out.git_dir = location->git_dir;
        out.work_tree = location->work_tree;
        out.work_tree_from_config = location->work_tree_from_config;
        // The '/' test keeps a sibling such as /src/app2 from counting as inside /src/app. For
        // /src/app/lib/x the prefix becomes "lib/x"; at the top itself the size test fails and
        // prefix is left alone.
        if (absolute.size() > out.work_tree.size() &&
            absolute.compare(0, out.work_tree.size(), out.work_tree) == 0 &&
            absolute[out.work_tree.size()] == '/')
            out.prefix = absolute.substr(out.work_tree.size() + 1);
    } else if (bare) {
        // work_tree is not set here, and its emptiness is what later marks the repository as bare.
        out.git_dir = absolute;
    } else {
        std::fprintf(stderr, "Unable to find a git repository\n");
        return false;
    }
    out.common_dir = ostrel::read_common_dir(out.fs, out.git_dir);
    auto format = ostrel::check_object_format(out.fs, out.common_dir);
    if (!format.ok()) {
        std::fprintf(stderr, "%s\n", format.error().message.c_str());
        return false;
    }
    return true;
}

// Any load error becomes null and its message is dropped, so the caller has to print its own.
SP<ostrel::config> load_configuration(opened_repository& repository) {
    const auto files = ostrel::system_config_paths("git");
    auto loaded = ostrel::config::load(repository.fs, files, repository.common_dir);
    return loaded.ok() ? loaded.release_value() : nullptr;
}

std::string quote_path(substring path) {
    bool needs_quotes = false;
    for (const char* p = path.begin; p < path.end; ++p) {
        // Where char is signed, a byte from 0x80 would be negative and pass for a control
        // character, so the tests use the unsigned value.
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c == '"' || c == '\\' || c >= 0x7f)
            needs_quotes = true;
    }
    if (!needs_quotes)
        return path.to_string();
    std::string quoted = "\"";
    for (const char* p = path.begin; p < path.end; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        switch (c) {
        case '\a':
            quoted += "\\a";
            continue;
        case '\b':
            quoted += "\\b";
            continue;
        case '\t':
            quoted += "\\t";
            continue;
        case '\n':
            quoted += "\\n";
            continue;
        case '\v':
            quoted += "\\v";
            continue;
        case '\f':
            quoted += "\\f";
            continue;
        case '\r':
            quoted += "\\r";
            continue;
        case '"':
            quoted += "\\\"";
            continue;
        case '\\':
            quoted += "\\\\";
            continue;
        default:
            break;
        }
        if (c < 0x20 || c >= 0x7f) {
            char octal[8];
            // Always three digits, so a digit that follows in the path cannot join the escape:
            // byte 0x01 gives \001 and 0xC3 gives \303.
            std::snprintf(octal, sizeof octal, "\\%03o", c);
            quoted += octal;
        } else {
            quoted.push_back(static_cast<char>(c));
        }
    }
    quoted.push_back('"');
    return quoted;
}

int open_work_tree_with_config(const char* directory, opened_repository& repository,
                               SP<ostrel::config>& settings, bool& ignore_case) {
    if (!open_repository(directory, repository))
        return 2;
    if (repository.work_tree.empty()) {
        std::fprintf(stderr, "this operation must be run in a work tree\n");
        return 1;
    }
    settings = load_configuration(repository);
    if (!settings) {
        std::fprintf(stderr, "a config file is malformed\n");
        return 1;
    }
    ignore_case = false;
    settings->get_bool("core.ignorecase", ignore_case);
    return 0;
}

} // namespace repo_probe
