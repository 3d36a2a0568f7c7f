// Handing over to the update installer: a private copy of it is started with this process's id and
// the folders it needs, and a later start with "--post_update" removes the copy.
#pragma once

#include <functional>
#include <string>
#include <sys/types.h>

// Where the copy lives: a folder of the user's own (0700) under the local data folder, so that
// nobody else can plant or swap the program we start.
std::string installer_copy_folder();
std::string installer_copy_path(const char* product_name);

// Copies the installer into the private folder through a file made anew (never through a link or
// over an existing file); false, leaving no partial copy, when any step fails.
bool copy_installer(const std::string& installer, const std::string& copy);

// Copies "patchrun" beside the program to copy (installer_copy_path in the program), starts the
// copy with seven arguments (the installer's path, this process id, the build, the product, the
// installation folder, the program's file name and the update folder) and then ends the process
// through exit_now. When the copy or the start fails it shows "Unable to launch update installer"
// through show_error and returns.
void launch_installer(const char* product_name, const std::string& install_folder,
                      const std::string& executable_file_name, const std::string& update_folder,
                      const char* build_text, const std::string& copy,
                      const std::function<void(const std::string&)>& show_error,
                      const std::function<void()>& exit_now);

// Deletes the copy a previous update left; failures are ignored.
void remove_installer_copy(const char* product_name);
