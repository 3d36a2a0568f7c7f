/*
 * Finds the case where the user's own copy of a resource is not a regular file, and builds the
 * load error that names such a path.
 */
#include "ui/resources/loader/special_files.h"

#include "core/text/inline_buffer.h"
#include "ui/resources/loader/resource_loader.h"

#include <algorithm>

std::optional<std::string> user_folder_in_place(resource_loader& loader, substring name,
                                                const std::vector<file_info>& found) {
    std::string user_path = "Packages/User/" + name.to_string();
    // The listing is checked first, so a path that was found is answered without asking the
    // loader.
    const bool listed = std::any_of(found.begin(), found.end(),
                                    [&](const file_info& file) { return file.path == substring(user_path); });
    if (listed)
        return std::nullopt;
    // Nothing is listed under the path, so no bytes can come back: only the reason is wanted.
    inline_buffer nothing;
    // Success and every other kind of failure give no path.
    if (loader.try_read_file(substring(user_path), nothing, 0) != read_failure::not_a_regular_file)
        return std::nullopt;
    return user_path;
}

load_error not_a_regular_file_error(const char* action, const std::string& path) {
    load_error error;
    error.action = action;
    error.message = not_a_regular_file;
    error.add_location(path, -1, -1);
    return error;
}
