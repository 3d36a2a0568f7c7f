// Settling the data folders: development and portable installations, safe mode, the XDG bases.
#include "corvane/folders/data_folders.h"

#include "core/base/log.h"
#include "core/fs/file.h"
#include "core/fs/path.h"

#include <cstdlib>
#include <sys/stat.h>

namespace {

// Works out the program's folders from a few given paths, creates them and returns the record of
// them. settle_data_folders goes in a fixed order: program folder and build marker, portable or
// per-user location, the safe mode decision, and after that the first change to the disk.
// resolve_data_directories runs it over the process environment and moves the result into one
// static record, which data_directories reads, so it has to come before the readers.
constexpr const char* safe_mode_suffix = " (Safe Mode)";
// A file of this name in the normal data folder cancels a safe mode that was asked for by key.
constexpr const char* safe_mode_marker = "/.Disable Safe Mode Shortcut";

// The program's own build trees; a program run from one is a development build whose packages are
// the source tree's "res".
constexpr const char* development_markers[] = {"/build/release/bin", "/build/bin"};

// Built on the first call; later calls return the same object, so a reference taken early sees
// what resolve_data_directories stores afterwards.
data_folders& process_folders() {
    static data_folders folders;
    return folders;
}

std::string absolute_or_empty(const char* value) {
    if (value == nullptr || value[0] != '/')
        return {};
    return value;
}

// The XDG base, else home + fallback; empty when neither is an absolute folder.
std::string base_folder(const std::string& xdg_value, const std::string& home, const char* fallback) {
    if (!xdg_value.empty() && xdg_value[0] == '/')
        return xdg_value;
    if (home.empty() || home[0] != '/')
        return {};
    // A home of "/" is dropped before joining, which gives "/.config" and not "//.config".
    return (home == "/" ? std::string() : home) + fallback;
}

std::string named_folder(const std::string& base, substring name, bool safe) {
    // An empty base stays empty; joining it would make "/name" at the file system's root.
    if (base.empty())
        return {};
    std::string folder = base + "/" + name.to_string();
    if (safe)
        folder += safe_mode_suffix;
    return folder;
}

// The offset of a development marker that ends the text or is followed by '/'; npos when none.
size_t development_marker(const std::string& directory) {
    for (const char* marker : development_markers) {
        const std::string text(marker);
        // The search goes on after a rejected hit. In "/x/build/binary/build/bin" the hit at 2 is
        // followed by "a" and refused, and the one at 15 ends the text and is returned.
        for (size_t at = directory.find(text); at != std::string::npos; at = directory.find(text, at + 1)) {
            const size_t end = at + text.size();
            if (end == directory.size() || directory[end] == '/')
                return at;
        }
    }
    return std::string::npos;
}

bool is_real_directory(const std::string& path) {
    // lstat looks at the link itself, so a link to a directory gives false here, as does a missing
    // path.
    struct stat status {};
    return lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool is_link(const std::string& path) {
    struct stat status {};
    return lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

// Private to the user, as the XDG folders should be.
void make_folder(const std::string& path) {
    ::mkdir(path.c_str(), 0700);
}

// Creates the missing folders of an absolute path, shortest first: a fresh account may have no
// ~/.config or ~/.cache yet.
void make_folder_with_parents(const std::string& path) {
    if (path.empty() || path[0] != '/' || is_directory(path.c_str()))
        return;
    // Starting at 1 skips the root. "/a/b/c" makes "/a" and "/a/b" here and the full path after
    // the loop; mkdir on a folder that exists fails and changes nothing.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        make_folder(path.substr(0, slash));
    make_folder(path);
}

// Emptying never reaches through a link: a linked folder is replaced by an empty one of its own,
// and its target keeps everything.
void ensure_folder(const std::string& path, bool empty_it) {
    // With the link gone the path is no directory any more, so the next test creates a fresh
    // folder.
    if (empty_it && is_link(path))
        delete_file(path.c_str());
    if (!is_directory(path.c_str())) {
        make_folder(path);
        return;
    }
    // Tested again because a link that could not be deleted is still there; its target's contents
    // must stay.
    if (empty_it && is_real_directory(path))
        delete_directory_contents(path);
}

void delete_obsolete_folder(const std::string& path, const std::string& kept, const char* log_text) {
    // In a portable installation the old and the present cache path are the same, and this
    // comparison keeps the folder in use from being deleted.
    if (path == kept || !is_directory(path.c_str()))
        return;
    log_stream() << log_text << path;
    delete_directory_tree(path);
}

} // namespace

data_folder_environment data_folder_environment_from_process() {
    data_folder_environment environment;
    environment.executable_file = executable_path();
    environment.home = home_directory_from_environment();
    environment.config_home = absolute_or_empty(std::getenv("XDG_CONFIG_HOME"));
    environment.cache_home = absolute_or_empty(std::getenv("XDG_CACHE_HOME"));
    return environment;
}

std::string app_data_directory(const data_folder_environment& environment, substring name, bool safe) {
    return named_folder(base_folder(environment.config_home, environment.home, "/.config"), name, safe);
}

std::string local_app_data_directory(const data_folder_environment& environment, substring name, bool safe) {
    return named_folder(base_folder(environment.cache_home, environment.home, "/.cache"), name, safe);
}

std::string app_data_directory(substring name, bool safe) {
    return app_data_directory(data_folder_environment_from_process(), name, safe);
}

std::string local_app_data_directory(substring name, bool safe) {
    return local_app_data_directory(data_folder_environment_from_process(), name, safe);
}

result<data_folders> settle_data_folders(const data_folder_environment& environment, substring product_name,
                                         bool safe_by_key, bool* safe_mode) {
    data_folders folders;
    folders.executable_file = environment.executable_file;
    folders.executable_directory = path_directory(folders.executable_file).to_string();

    // The offset serves twice: it tells a development build, and later it cuts the path back to
    // the source tree.
    const size_t marker = development_marker(folders.executable_directory);
    folders.development_build = marker != std::string::npos;
    // A development build gets a name of its own, so its per-user data stays apart from an
    // installed program's.
    std::string folder_name = product_name.to_string();
    if (folders.development_build)
        folder_name += " Development";

    bool safe = safe_mode != nullptr && *safe_mode;
    std::string normal_data;
    std::string normal_local_data;
    const std::string portable = folders.executable_directory + "/Data";
    // With an empty program folder the path would be "/Data" at the root, hence the first test.
    if (!folders.executable_directory.empty() && is_directory(portable.c_str())) {
        folders.data_directory = portable;
        if (safe) {
            // The paths without the suffix are kept for looking up the marker file and for going
            // back when it is found.
            normal_data = portable;
            normal_local_data = portable;
            folders.data_directory += safe_mode_suffix;
        }
        folders.local_data_directory = folders.data_directory;
    } else {
        if (safe) {
            normal_data = app_data_directory(environment, folder_name, false);
            normal_local_data = local_app_data_directory(environment, folder_name, false);
        }
        folders.data_directory = app_data_directory(environment, folder_name, safe);
        folders.local_data_directory = local_app_data_directory(environment, folder_name, safe);
    }
    // Checked before anything is created, since an empty folder would turn the paths below into
    // "/Packages" and the like.
    if (folders.data_directory.empty() || folders.local_data_directory.empty())
        return error(error_kind::not_found, "No home folder to keep the program's data in");

    // A request from the command line is not cancelled by the marker. normal_data is filled in
    // just when safe is set, so safe is tested first.
    if (safe && safe_by_key && is_file((normal_data + safe_mode_marker).c_str())) {
        folders.data_directory = normal_data;
        folders.local_data_directory = normal_local_data;
        safe = false;
    }

    make_folder_with_parents(folders.data_directory);
    make_folder_with_parents(folders.local_data_directory);
    // Both roots are made canonical before other paths are built on them, so that one folder has
    // one spelling when delete_obsolete_folder compares paths.
    folders.data_directory = canonical_path(folders.data_directory);
    folders.local_data_directory = canonical_path(folders.local_data_directory);

    // "/src/build/release/bin" has its marker at 4, which leaves "/src" and gives "/src/res".
    if (folders.development_build)
        folders.shipped_packages_directory = folders.executable_directory.substr(0, marker) + "/res";
    else
        folders.shipped_packages_directory = folders.executable_directory + "/Packages";

    folders.packages_directory = folders.data_directory + "/Packages";
    // Emptying comes before "User" is created; the other way round safe mode would delete the new
    // folder again. The cache and its "Default" folder follow the same order.
    ensure_folder(folders.packages_directory, safe);
    ensure_folder(folders.packages_directory + "/User", false);
    folders.state_directory = folders.data_directory + "/Local";
    ensure_folder(folders.state_directory, safe);
    ensure_folder(folders.data_directory + "/Installed Packages", safe);
    folders.cache_directory = folders.local_data_directory + "/Cache";
    ensure_folder(folders.cache_directory, safe);
    ensure_folder(folders.cache_directory + "/Default", false);

    delete_obsolete_folder(folders.data_directory + "/Cache", folders.cache_directory,
                           "Deleting old cache path: ");
    delete_obsolete_folder(folders.data_directory + "/Index", folders.local_data_directory + "/Index",
                           "Deleting old index path: ");

    // Reports false when the marker file cancelled safe mode. The error return above leaves the
    // caller's value as it was.
    if (safe_mode != nullptr)
        *safe_mode = safe;
    return folders;
}

result<void> resolve_data_directories(substring product_name, bool safe_by_key, bool* safe_mode) {
    // On failure TRY returns from here, so the process-wide folders keep their earlier state.
    data_folders folders = TRY(
        settle_data_folders(data_folder_environment_from_process(), product_name, safe_by_key, safe_mode));
    process_folders() = std::move(folders);
    return {};
}

const data_folders& data_directories() {
    return process_folders();
}
