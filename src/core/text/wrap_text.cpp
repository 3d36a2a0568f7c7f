// Word wrapping of plain text.
#include "core/text/wrap_text.h"

std::string wrap_text(substring text, size_t width) {
    if (width == 0)
        return text.to_string();
    std::string wrapped;
    const char* rest = text.begin;
    while (static_cast<size_t>(text.end - rest) > width) {
        const char* newline = substring(rest, rest + width + 1).find_char('\n');
        if (newline && static_cast<size_t>(newline - rest) <= width) {
            wrapped.append(rest, newline);
            wrapped.push_back('\n');
            rest = newline + 1;
            continue;
        }
        // The byte at `width` is the first that does not fit; the first byte of the rest never
        // breaks, so a line is never empty.
        const char* blank = nullptr;
        for (const char* p = rest + width; p > rest; --p) {
            if (*p == ' ') {
                blank = p;
                break;
            }
        }
        if (blank) {
            wrapped.append(rest, blank);
            wrapped.push_back('\n');
            rest = blank + 1;
            continue;
        }
        wrapped.append(rest, rest + width);
        wrapped.push_back('\n');
        rest += width;
    }
    wrapped.append(rest, text.end);
    return wrapped;
}
