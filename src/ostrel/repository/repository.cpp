// Construction and teardown of a repository object, and the small helpers the reload shares.
#include "ostrel/repository/repository.h"

#include "ostrel/layout/discovery.h"

#include <ctime>
#include <memory>

namespace ostrel {

namespace {

shared_directory_list empty_directory_list() {
    return std::make_shared<const directory_list>();
}

} // namespace

repository::repository(file_system* file_system, substring git_directory, substring work_tree_root,
                       bool from_config, std::vector<config_file>&& files, bool with_work_tree)
    : fs(file_system) {
    paths.git_dir = git_directory.to_string();
    paths.work_tree = work_tree_root.to_string();
    paths.work_tree_from_config = from_config;
    paths.has_work_tree = with_work_tree;
    configuration.files = std::move(files);
    stores.objects = make_sp<object_store>(file_system);
    stores.attributes = make_sp<attribute_store>(file_system, paths.work_tree);
    directories.git_dir = empty_directory_list();
    directories.common_dir = empty_directory_list();
    directories.working_tree = empty_directory_list();
    directories.submodules = empty_directory_list();
    // A linked worktree names its common directory; without the file (or when it cannot be read)
    // the git directory is its own common directory.
    std::string& common_dir = paths.common_dir;
    common_dir = read_common_dir(*fs, paths.git_dir);
    // The path is compared with the git directory byte for byte to tell a linked worktree: a
    // trailing '/' ("../../" or an empty file) must not make the same directory look different
    // and be listed twice.
    while (common_dir.size() > 1 && common_dir.back() == '/')
        common_dir.pop_back();
}

// The configuration, the filter drivers and the two stores drop only the repository's share, so
// snapshots keep theirs.
repository::~repository() = default;

void release_filter_drivers(SP<filter_driver_table>& drivers) {
    drivers = nullptr;
}

int64_t now_nanoseconds() {
    return static_cast<int64_t>(std::time(nullptr)) * 1000000000;
}

} // namespace ostrel
