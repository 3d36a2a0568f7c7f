// Formatted appends to an inline buffer, through a 512-byte scratch area.
#include "core/text/inline_buffer.h"

#include <cstdarg>
#include <cstdio>

void inline_buffer::append_format(const char* format, ...) {
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    const int written = std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    if (written <= 0)
        return;
    // vsnprintf keeps at most 511 characters and the terminator.
    append(text, written < static_cast<int>(sizeof text) ? static_cast<size_t>(written) : sizeof text - 1);
}
