// Counts with their nouns for tool tips.
#include "corvane/views/sidebar/format_count.h"

std::string format_count(uint64_t count, std::string_view noun) {
    std::string out = std::to_string(count);
    out += ' ';
    out += noun;
    if (count != 1)
        out += 's';
    return out;
}
