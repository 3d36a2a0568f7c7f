// Deriving a clone's folder name from its source address.
#include "corvane/browse/clone/repository_name.h"

#include "core/fs/path.h"

#include <string_view>

std::string repository_name_from_url(const std::string& url) {
    const std::string path = from_native_path(substring(url));
    std::string_view name = path;
    while (!name.empty() && name.front() == ' ')
        name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ')
        name.remove_suffix(1);
    // As git names the folder: "x.git" clones into "x", while the case is kept ("x.GIT" stays).
    if (name.ends_with(".git"))
        name.remove_suffix(4);
    const size_t separator = name.find_last_of("/:");
    if (separator != std::string_view::npos)
        name.remove_prefix(separator + 1);
    return std::string(name);
}
