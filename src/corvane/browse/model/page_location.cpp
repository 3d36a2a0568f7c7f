// Finding the repository a browse page shows, as git finds it from a folder.
#include "corvane/browse/model/page_location.h"

#include "core/fs/file.h"
#include "core/fs/path.h"
#include "ostrel/layout/discovery.h"

#include <utility>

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

page_location discover_page_location(std::string path) {
    if (auto found = discover_repository(path))
        return {std::move(found->git_dir), std::move(found->work_tree), found->work_tree_from_config};
    page_location outside;
    outside.git_dir = path + "/.git";
    outside.working_dir = std::move(path);
    return outside;
}
