// Making the page for a repository path, and the page model's queries over its history selection
// and working directory.
#include "corvane/browse/page/browse_page.h"

#include "core/fs/file.h"
#include "core/fs/path.h"
#include "ostrel/layout/discovery.h"

browse_page::browse_page() = default;

namespace {

// The repository git finds from path: walk up to the folder that holds it, then read how it is
// laid out there. A ".git" folder that holds no repository is passed over, as git passes it over;
// a path that does not exist lies in no repository (git cannot start from it either).
optional<ostrel::repository_location> discover_repository(const std::string& path) {
    if (!is_directory(path.c_str()) && !is_file(path.c_str()))
        return {};
    std::string holder = ostrel::find_repository(substring(path), false);
    while (!holder.empty()) {
        if (auto found = ostrel::open_repository(holder))
            return found;
        // A ".git" file that leads nowhere stops git; so does it stop us.
        if (!is_directory((holder + "/.git").c_str()))
            return {};
        const substring parent = path_directory(substring(holder));
        if (parent.length() >= holder.length())
            return {};
        holder = ostrel::find_repository(parent, false);
    }
    return {};
}

} // namespace

browse_page::browse_page(std::string path, std::vector<std::string> previous_messages) : browse_page() {
    previous_commit_messages = std::move(previous_messages);
    if (auto found = discover_repository(path)) {
        git_dir = std::move(found->git_dir);
        working_dir = std::move(found->work_tree);
        worktree_from_config = found->work_tree_from_config;
        return;
    }
    git_dir = path + "/.git";
    working_dir = std::move(path);
}

browse_page::~browse_page() = default;

bool browse_working_state::has_local_changes() const {
    return !unmerged_files.empty() || !modified_files.empty() || !staged_files.empty();
}

const std::vector<commit_summary*>& browse_page::rows() const {
    return mode == ui_mode::search || mode == ui_mode::blame ? filtered_history.rows : history.rows;
}

bool browse_page::commit_row_selected() const {
    return !history_selection.empty() && history_selection.ranges().front().begin >= 0;
}
