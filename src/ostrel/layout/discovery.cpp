// Repository discovery: walking up to a repository, and reading its layout.
#include "ostrel/layout/discovery.h"

#include "core/fs/file.h"
#include "core/fs/path.h"
#include "ostrel/config/config.h"
#include "ostrel/io/posix_file_system.h"

#include <cstdlib>
#include <sys/stat.h>

namespace ostrel {

namespace {

// Finds the directory that holds a repository by walking up from a path, works out where its git
// directory and work tree lie, and refuses repository formats the engine can't read.
// find_repository yields just a directory; open_repository examines such a directory and tells its
// git directory from its work tree. Existence tests go through probe, which calls stat directly,
// while file contents and configs are read through a file_system. Directory strings are kept
// without a trailing '/', because names are appended to them with their own leading slash.
enum class path_kind { missing, file, directory };

// The three-way answer of an existence probe; links are followed.
path_kind probe(const std::string& path) {
    struct stat status;
    // Any failure of stat counts as missing, including a dangling link or a parent that may not be
    // searched.
    if (path.empty() || ::stat(path.c_str(), &status) != 0)
        return path_kind::missing;
    return S_ISDIR(status.st_mode) ? path_kind::directory : path_kind::file;
}

// Removes one slash at most. The root "/" becomes empty, which probe reports as missing and which
// ends the walk in find_repository.
void drop_trailing_slash(std::string& path) {
    if (!path.empty() && path.back() == '/')
        path.pop_back();
}

std::string joined(substring directory, const char* name) {
    std::string path = directory.to_string();
    path += name;
    return path;
}

} // namespace

// The probes stop at the first miss, so an ordinary directory without a config file costs a single
// stat at each level of the walk.
bool is_git_dir(substring directory) {
    return probe(joined(directory, "/config")) == path_kind::file &&
           probe(joined(directory, "/refs")) == path_kind::directory &&
           probe(joined(directory, "/objects")) == path_kind::directory &&
           probe(joined(directory, "/HEAD")) == path_kind::file;
}

bool read_core_worktree(file_system& fs, substring git_dir, std::string* work_tree) {
    const auto loaded = config::load_single_file(fs, git_dir, joined(git_dir, "/config"));
    // A config that can't be loaded gives the same answer as one that doesn't set core.worktree.
    if (!loaded.ok())
        return false;
    const SP<config>& settings = loaded.value();
    std::string value;
    if (!settings->get_string_copy("core.worktree", &value))
        return false;
    // A null work_tree turns the call into a plain yes or no question, as find_repository uses it.
    if (work_tree) {
        normalise_native_path(value);
        std::string resolved = path_join(git_dir, value);
        drop_trailing_slash(resolved);
        *work_tree = std::move(resolved);
    }
    return true;
}

std::string find_repository(substring path, bool allow_environment) {
    if (allow_environment) {
        const char* variable = std::getenv("GIT_DIR");
        // A GIT_DIR that is set but empty counts as unset, and the walk goes ahead. Otherwise its
        // value is returned without a look at the disk.
        if (variable && *variable) {
            std::string git_dir = variable;
            normalise_native_path(git_dir);
            drop_trailing_slash(git_dir);
            return git_dir;
        }
    }
    posix_file_system fs;
    std::string directory = path.to_string();
    drop_trailing_slash(directory);
    while (!directory.empty()) {
        // Either kind will do, as linked worktrees and submodules have a ".git" file instead of a
        // directory. The contents aren't checked here, so the nearest ".git" ends the walk even if
        // open_repository then rejects it.
        if (probe(directory + "/.git") != path_kind::missing)
            return directory;
        // A git directory met on the way up counts only if its config names a work tree; a bare
        // repository without one is passed over.
        if (is_git_dir(directory) && read_core_worktree(fs, directory, nullptr))
            return directory;
        directory = path_directory(directory).to_string();
    }
    return std::string();
}

optional<repository_location> open_repository(std::string path) {
    drop_trailing_slash(path);
    if (probe(path) != path_kind::directory)
        return {};
    posix_file_system fs;
    const std::string dot_git = path + "/.git";
    if (probe(dot_git) == path_kind::directory) {
        // A ".git" directory with the wrong layout settles the matter: neither the pointer file
        // nor path itself is tried afterwards.
        if (!is_git_dir(dot_git))
            return {};
        std::string work_tree;
        if (read_core_worktree(fs, dot_git, &work_tree))
            return repository_location{dot_git, std::move(work_tree), true};
        return repository_location{dot_git, path, false};
    }

    // This also runs when ".git" is missing; the read then gives nothing and control falls through
    // to the last layout.
    auto pointer = fs.read_file(dot_git, true, read_mode::sequential, size_limit::object);
    if (pointer.ok() && pointer.value()) {
        const substring text = pointer.value()->bytes();
        if (text.starts_with("gitdir: ")) {
            // The 8 skips "gitdir: ". The value ends at the first NUL or line end, so "gitdir:
            // ../.git/worktrees/w\n" yields "../.git/worktrees/w", and later lines are ignored.
            const char* end = text.begin + 8;
            while (end < text.end && *end != '\0' && *end != '\n' && *end != '\r')
                ++end;
            std::string value(text.begin + 8, end);
            normalise_native_path(value);
            std::string git_dir = path_join(path, value);
            drop_trailing_slash(git_dir);
            // "gitdir: ." would make the work tree its own git directory: git refuses it too.
            if (canonical_path(git_dir) == canonical_path(path))
                return {};
            // is_git_dir would be too strict here: a linked worktree's git directory keeps its
            // objects in the common directory, which read_common_dir finds.
            if (probe(git_dir) == path_kind::directory)
                return repository_location{std::move(git_dir), path, false};
        }
    }

    std::string work_tree;
    // Here path is itself the git directory, so core.worktree is required; without it there is no
    // work tree to report and the result is empty.
    if (is_git_dir(path) && read_core_worktree(fs, path, &work_tree))
        return repository_location{path, std::move(work_tree), true};
    return {};
}

std::string read_common_dir(file_system& fs, substring git_dir) {
    auto read = fs.read_file(joined(git_dir, "/commondir"), true, read_mode::sequential, size_limit::none);
    // An ordinary repository has no "commondir" file, so a failed read means that the git
    // directory is its own common directory.
    if (!read.ok() || !read.value())
        return git_dir.to_string();
    substring text = read.value()->bytes();
    // The line end must go before joining, or it would become part of the path. For
    // /r/.git/worktrees/w, the text "../..\n" becomes "../..", which leads to /r/.git.
    while (!text.empty() && (text.end[-1] == '\0' || text.end[-1] == '\n' || text.end[-1] == '\r'))
        --text.end;
    return path_join(git_dir, text);
}

namespace {

// The extensions git knows; any other one, in a repository of format version 1, means the
// repository holds something this program would misread.
bool known_extension(substring name) {
    // Being listed says only that the name is known. The values of refstorage and objectformat are
    // judged later, in check_object_format.
    for (const char* known : {"noop", "noop-v1", "preciousobjects", "partialclone", "worktreeconfig",
                              "objectformat", "compatobjectformat", "refstorage"})
        if (name.equals_nocase(substring(known)))
            return true;
    return false;
}

result<void> check_format_version(const config& settings) {
    std::string text;
    // A config without a version passes, and its extensions aren't examined here.
    if (!settings.get_string_copy("core.repositoryformatversion", &text))
        return {};
    char* end = nullptr;
    const long version = std::strtol(text.c_str(), &end, 10);
    // The whole text must be a number: "1x" leaves a rest and "" has no digits, so both are
    // refused. A number too large for long is clamped by strtol and fails the range test.
    if (end == text.c_str() || *end != '\0' || version < 0 || version > 1)
        return error(error_kind::unsupported,
                     "This repository has format version " + text + "; only versions 0 and 1 can be read");
    if (version == 0)
        return {}; // git ignores the extensions of a version 0 repository
    std::string unknown;
    settings.for_each_entry([&](const config_entry& entry) {
        const substring key(entry.key);
        // The 11 is the length of "extensions."; the test for an empty `unknown` keeps the first
        // unknown name for the message.
        if (unknown.empty() && key.starts_with("extensions.") &&
            !known_extension(substring(key.begin + 11, key.end)))
            unknown.assign(key.begin + 11, key.end);
    });
    if (!unknown.empty())
        return error(error_kind::unsupported,
                     "This repository uses the extension " + unknown + ", which this program cannot read");
    return {};
}

} // namespace

result<void> check_object_format(file_system& fs, substring common_dir) {
    const auto settings = config::load_single_file(fs, common_dir, joined(common_dir, "/config"));
    // A config that can't be loaded is no ground for refusal here.
    if (!settings.ok())
        return {};
    if (auto version = check_format_version(*settings.value()); !version.ok())
        return version;
    std::string refs;
    // This test and the one for the object format also apply to version 0, since
    // check_format_version returns success for it. An unset refstorage means refs in files.
    if (settings.value()->get_string_copy("extensions.refstorage", &refs) &&
        !substring(refs).equals_nocase("files"))
        return error(error_kind::unsupported, "This repository keeps its refs in " + refs +
                                                  " storage; only refs kept in files can be read");
    std::string format;
    // With no objectformat set, git's default of SHA-1 applies.
    if (!settings.value()->get_string_copy("extensions.objectformat", &format))
        return {};
    if (substring(format).equals_nocase("sha1"))
        return {};
    return error(error_kind::unsupported, "This repository names its objects with " + format +
                                              "; only repositories that use SHA-1 object names can be read");
}

} // namespace ostrel
