// Compile errors of theme files.
#include "ui/resources/theme/compile/theme_compile_error.h"

#include "core/json/json_value.h"

void add_theme_compile_error(std::vector<load_error>& errors, const std::string& path, const value& at,
                             std::string message) {
    load_error error;
    error.message = std::move(message);
    const std::int32_t position = at.position();
    if (position < 0)
        error.add_location(path, -1, -1);
    else
        error.add_location(path, position & 0xFFFF, (position >> 16) & 0xFFFF);
    errors.push_back(std::move(error));
}
