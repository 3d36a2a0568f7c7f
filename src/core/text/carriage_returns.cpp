// Terminal-style carriage returns.
#include "core/text/carriage_returns.h"

std::string apply_carriage_returns(substring text) {
    std::string shown;
    size_t line_start = 0;
    size_t position = 0;
    for (const char* p = text.begin; p != text.end; ++p) {
        const char c = *p;
        if (c == '\r') {
            if (p + 1 != text.end && p[1] == '\n')
                continue;
            position = line_start;
            continue;
        }
        if (c == '\n') {
            // The line ends after whatever it holds, also past an overwrite that was shorter.
            position = shown.size();
            shown.push_back('\n');
            line_start = position = shown.size();
            continue;
        }
        if (position < shown.size())
            shown[position] = c;
        else
            shown.push_back(c);
        ++position;
    }
    return shown;
}
