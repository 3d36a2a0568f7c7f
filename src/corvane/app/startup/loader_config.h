// The record the start-up loader is built from: the folders it loads packages from and keeps its
// state and caches in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct data_folders;
struct data_folder_environment;

struct loader_config {
    // The "io_worker" threads of the loader's file system.
    int32_t io_worker_count = 2;
    std::string resource_path;
    std::string data_path;
    std::string packages_path;
    // The source tree's packages, in a development build only.
    std::string development_resource_path;
    // The sibling editor's data folder when it exists (never in safe mode); its packages are
    // offered through a filter.
    std::string sibling_data_path;
    std::string cache_path;
    std::vector<std::string> ignored_packages;
};

loader_config make_loader_config(const data_folders& folders, const data_folder_environment& environment,
                                 bool safe_mode);
