/*
 * Works out the load order of one file name over all the mounts. It asks find_resources for a wide
 * pattern, keeps only the plain name and its variant for this platform, then reorders what is
 * left: the plain file before the variant within a folder, the user's own file at the very end.
 * The result is built in a local list and appended to out in one go.
 */
#include "core/fs/path.h"
#include "core/system/platform_name.h"
#include "ui/resources/loader/resource_loader.h"

#include <algorithm>

namespace {

substring file_name_of(substring path) {
    const char* slash = path.rfind('/');
    return slash ? substring(slash + 1, path.end) : path;
}

substring directory_of(substring path) {
    const char* slash = path.rfind('/');
    return slash ? substring(path.begin, slash) : substring();
}

} // namespace

void resource_loader::find_resource(substring name, bool keep_user_variants, std::vector<file_info>& out,
                                    memory_arena& arena) {
    const char* dot = name.rfind('.');
    if (!dot)
        return;
    const std::string stem(name.begin, dot);
    const std::string extension(dot + 1, name.end);

    std::vector<file_info> found;
    // For "a.cfg" the pattern is "a*.cfg", which also finds "ab.cfg"; the loop below drops such
    // extras.
    find_resources(stem + "*." + extension, found, arena);

    const std::string variant = stem + " (" + std::string(platform_name) + ")." + extension;
    const std::string user_path = "Packages/User/" + name.to_string();
    const substring user_folder("Packages/User/");
    // Runs from the back, so erasing an entry leaves the indices still to come valid.
    for (int64_t i = static_cast<int64_t>(found.size()) - 1; i >= 0; --i) {
        const substring path = found[i].path;
        const substring file_name = file_name_of(path);
        const bool wanted = file_name == name || file_name == substring(variant);
        const bool other_user_file = path.starts_with(user_folder) && !(path == substring(user_path));
        if (!wanted || (other_user_file && !keep_user_variants))
            found.erase(found.begin() + i);
    }
    // Of two neighbours in one folder the shorter path is the plain file, so it moves in front of
    // its variant.
    for (size_t i = 1; i < found.size(); ++i) {
        if (directory_of(found[i].path) == directory_of(found[i - 1].path) &&
            found[i].path.length() < found[i - 1].path.length())
            std::swap(found[i], found[i - 1]);
    }
    // Looked up by value after the swaps: the user's own file goes last, even behind a kept user
    // variant that the swaps put after it.
    auto user = std::find_if(found.begin(), found.end(),
                             [&](const file_info& file) { return file.path == substring(user_path); });
    if (user != found.end())
        std::rotate(user, user + 1, found.end());
    out.insert(out.end(), found.begin(), found.end());
}
