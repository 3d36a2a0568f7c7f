#include "ui/resources/loader/special_files.h"

#include "core/text/inline_buffer.h"
#include "ui/resources/loader/resource_loader.h"

#include <algorithm>

namespace {

bool is_special(resource_loader& loader, substring path) {
    inline_buffer real;
    return loader.real_path(path, real) && is_special_file(real.c_str());
}

} // namespace

std::vector<std::string> take_special_files(resource_loader& loader, substring name,
                                            std::vector<file_info>& found) {
    std::vector<std::string> special;
    const std::string user_path = "Packages/User/" + name.to_string();
    bool user_file_found = false;
    const auto refused = [&](const file_info& file) {
        user_file_found = user_file_found || file.path == substring(user_path);
        if (!is_special(loader, file.path))
            return false;
        special.push_back(file.path.to_string());
        return true;
    };
    found.erase(std::remove_if(found.begin(), found.end(), refused), found.end());
    if (!user_file_found && is_special(loader, substring(user_path)))
        special.push_back(user_path);
    return special;
}

load_error not_a_regular_file_error(const char* action, const std::string& path) {
    load_error error;
    error.action = action;
    error.message = not_a_regular_file;
    error.add_location(path, -1, -1);
    return error;
}
