// Where the program's own files live: the program folder, the packages shipped with it, the user's
// data folder with its packages, state and archive folders, and the cache folder. Settled once at
// start-up, before other threads read them. Uses nothing of the platform layer: the console
// launcher links it too.
#pragma once

#include "core/base/result.h"
#include "core/text/substring.h"

#include <string>

struct data_folders {
    std::string executable_file;
    std::string executable_directory;
    bool development_build = false;
    std::string data_directory;
    // Equal to data_directory in a portable installation.
    std::string local_data_directory;
    std::string shipped_packages_directory;
    // data_directory + "/Packages"
    std::string packages_directory;
    // data_directory + "/Local"
    std::string state_directory;
    // local_data_directory + "/Cache"
    std::string cache_directory;
};

// What the folders are derived from; tests make their own.
struct data_folder_environment {
    std::string executable_file;
    // HOME, else the user database's home.
    std::string home;
    // The XDG variables as set; relative or empty values count as unset.
    std::string config_home;
    std::string cache_home;
};

data_folder_environment data_folder_environment_from_process();

// The per-user folder for roaming data ($XDG_CONFIG_HOME, else ~/.config) followed by "/" and the
// name, and " (Safe Mode)" when safe. Empty when no absolute base folder can be found.
std::string app_data_directory(const data_folder_environment& environment, substring name, bool safe);
// The same under the machine-local cache base ($XDG_CACHE_HOME, else ~/.cache).
std::string local_app_data_directory(const data_folder_environment& environment, substring name, bool safe);
std::string app_data_directory(substring name, bool safe);
std::string local_app_data_directory(substring name, bool safe);

// Decides, creates and (in safe mode) empties the folders. safe_mode, when given, holds on entry
// whether safe mode is asked for and on return whether it is in effect; safe_by_key tells that the
// start-up keys asked for it rather than the command line. Fails only when no home folder can be
// found: the folders would otherwise land at the file system's root.
result<data_folders> settle_data_folders(const data_folder_environment& environment, substring product_name,
                                         bool safe_by_key, bool* safe_mode);

// settle_data_folders over the running process, kept as the process-wide folders.
result<void> resolve_data_directories(substring product_name, bool safe_by_key, bool* safe_mode);
// Empty until resolve_data_directories has succeeded.
const data_folders& data_directories();
