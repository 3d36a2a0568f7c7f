// The record the application's resource loader is built from: the folders it mounts packages from
// and keeps its caches in, and the packages ignored until the user's settings say otherwise.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct loader_config {
    // The "io_worker" threads of the loader's file system: 1 to 256.
    int32_t io_threads = 2;
    // Required.
    std::string shipped_packages_path;
    // Required.
    std::string data_path;
    // data_path + "/Packages"; required.
    std::string user_packages_path;
    // The source tree's packages, in a development build only.
    std::string development_packages_path;
    // The sibling editor's data folder when it exists (never in safe mode); its packages are
    // offered through a filter.
    std::string sibling_data_path;
    // Required.
    std::string cache_path;
    // Ignored until the ignored-packages cache says otherwise.
    std::vector<std::string> default_ignored_packages;
};
