/*
 * Fills the loader's record: most paths are copied from the settled folders, while the development
 * packages path and the sibling editor's folder are worked out here.
 */
#include "corvane/app/startup/loader_config.h"

#include "core/fs/file.h"
#include "core/fs/path.h"
#include "corvane/folders/data_folders.h"

namespace {

// The sibling editor's data folder, newest name first.
std::string sibling_data_folder(const data_folder_environment& environment) {
    for (const char* name : {"Quillon", "Quillon 3"}) {
        std::string folder = app_data_directory(environment, name, false);
        // An empty or missing folder moves on to the next name, and the first hit wins: "Quillon
        // 3" counts only when "Quillon" is no directory.
        if (!folder.empty() && is_directory(folder.c_str()))
            return folder;
    }
    return {};
}

} // namespace

loader_config make_loader_config(const data_folders& folders, const data_folder_environment& environment,
                                 bool safe_mode) {
    loader_config config;
    config.shipped_packages_path = folders.shipped_packages_directory;
    config.data_path = folders.data_directory;
    config.user_packages_path = folders.packages_directory;
    if (folders.development_build)
        config.development_packages_path = path_join(folders.shipped_packages_directory, "../corvane");
    // Safe mode does not even look for the sibling's folder, so nothing is set from it.
    if (!safe_mode)
        config.sibling_data_path = sibling_data_folder(environment);
    config.cache_path = folders.cache_directory;
    config.default_ignored_packages = {"Antiqua"};
    return config;
}
