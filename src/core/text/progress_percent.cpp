// The percentage at the end of a progress line.
#include "core/text/progress_percent.h"

bool parse_progress_percent(substring text, int& percent) {
    const char* sign = text.end;
    while (sign != text.begin && sign[-1] != '%')
        --sign;
    if (sign == text.begin)
        return false;
    // The loop stops with sign one past the '%', so the digits end one byte earlier.
    const char* digits_end = sign - 1;
    const char* digits = digits_end;
    while (digits != text.begin && digits[-1] >= '0' && digits[-1] <= '9')
        --digits;
    const auto count = digits_end - digits;
    // Nine digits give at most 999999999, which fits a 32-bit int; ten might not. percent is left
    // untouched on failure.
    if (count == 0 || count > 9)
        return false;
    int value = 0;
    for (const char* c = digits; c != digits_end; ++c)
        value = value * 10 + (*c - '0');
    percent = value;
    return true;
}
