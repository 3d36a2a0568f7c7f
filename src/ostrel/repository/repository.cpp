// Construction and teardown of a repository object, and the small helpers the reload shares.
#include "ostrel/repository/repository.h"

#include "ostrel/layout/discovery.h"

#include <ctime>
#include <memory>

namespace ostrel {

namespace {

shared_directory_list empty_directory_list() { return std::make_shared<const directory_list>(); }

} // namespace

repository::repository(file_system* file_system, substring git_directory, substring work_tree_root,
                       bool from_config, std::vector<config_file>&& files, bool with_work_tree)
    : fs(file_system),
      git_dir(git_directory.to_string()),
      work_tree(work_tree_root.to_string()),
      work_tree_from_config(from_config),
      has_work_tree(with_work_tree),
      object_store(new ostrel::object_store(file_system)),
      attribute_store(new ostrel::attribute_store(file_system, work_tree)),
      git_dir_directories(empty_directory_list()),
      common_dir_directories(empty_directory_list()),
      working_tree_directories(empty_directory_list()),
      submodule_directories(empty_directory_list()),
      config_files(std::move(files)) {
    // A linked worktree names its common directory; without the file (or when it cannot be read)
    // the git directory is its own common directory.
    common_dir = read_common_dir(*fs, git_dir);
    // The path is compared with the git directory byte for byte to tell a linked worktree: a
    // trailing '/' ("../../" or an empty file) must not make the same directory look different
    // and be listed twice.
    while (common_dir.size() > 1 && common_dir.back() == '/')
        common_dir.pop_back();
}

// Members go in reverse order of declaration: the configuration, the loaded state, the filter
// drivers and the two stores drop only the repository's share, so snapshots keep theirs.
repository::~repository() = default;

void release_filter_drivers(SP<filter_driver_table>& drivers) { drivers = nullptr; }

result<void> fill_index_tables(const index_file& file, repository& repo) {
    return load_index_entries(file, &repo.unmerged_files, repo.index_entries);
}

int64_t now_nanoseconds() { return static_cast<int64_t>(std::time(nullptr)) * 1000000000; }

} // namespace ostrel
