// The line-ending table.
#include "core/text/line_endings.h"

// Constant-initialised, so usable from other files' static initialisers.
constinit const substring line_ending_names[line_ending_kind_count] = {
    {"Windows", 7}, {"LFCR", 4}, {"Unix", 4}, {"CR", 2}};
constinit const substring line_ending_bytes[line_ending_kind_count] = {
    {"\r\n", 2}, {"\n\r", 2}, {"\n", 1}, {"\r", 1}};
constinit const std::u32string_view line_ending_code_points[line_ending_kind_count] = {U"\r\n", U"\n\r",
                                                                                       U"\n", U"\r"};

bool parse_line_ending_name(substring name, int32_t& kind) {
    for (int32_t k = 0; k < line_ending_kind_count; ++k) {
        if (name.compare_nocase(line_ending_names[k]) == 0) {
            kind = k;
            return true;
        }
    }
    return false;
}
