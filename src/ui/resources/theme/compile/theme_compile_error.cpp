// Compile errors of theme files.
#include "ui/resources/theme/compile/theme_compile_error.h"

#include "core/json/json_value.h"

#include <cstdint>

void add_theme_compile_error(std::vector<load_error>& errors, const std::string& path, const value& at,
                             std::string message) {
    load_error error;
    error.message = std::move(message);
    // The column sits in the high half, so a column past 32767 makes the packed word negative: only
    // -1 means no place.
    const auto position = static_cast<std::uint32_t>(at.position());
    if (at.position() == -1)
        error.add_location(path, -1, -1);
    else
        error.add_location(path, static_cast<std::int32_t>(position & 0xFFFF),
                           static_cast<std::int32_t>(position >> 16));
    errors.push_back(std::move(error));
}
