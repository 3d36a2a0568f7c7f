// The tree-comparison filter shared by blame's rename step and moved-line detection.
#include "ostrel/blame/blame_history.h"

#include <cstring>

namespace ostrel {

bool accepts_followed_path_entry(substring directory_prefix, const tree_entry* old_entry,
                                 const tree_entry* new_entry, substring followed_path) {
    if (old_entry && !new_entry)
        return true;
    if (old_entry && new_entry)
        return new_entry->mode == git_mode::directory;
    if (!new_entry)
        return false;
    // Only a byte prefix is required: "a" also leads to "ab/file". That only widens the list.
    const uint64_t prefix_length = directory_prefix.length();
    if (prefix_length + new_entry->name_length > followed_path.length())
        return false;
    return (prefix_length == 0 ||
            std::memcmp(followed_path.begin, directory_prefix.begin, prefix_length) == 0) &&
           std::memcmp(followed_path.begin + prefix_length, new_entry->name, new_entry->name_length) == 0;
}

} // namespace ostrel
