// The locale's clock, read through a locale object of our own so the process locale stays as it is.
#include "corvane/operations/dates/clock_preference.h"

#include <cstring>
#include <langinfo.h>
#include <locale.h>

bool time_format_uses_24_hour(const char* format) {
    for (const char* c = format; *c; ++c) {
        if (*c != '%')
            continue;
        ++c;
        // Flags, a width and the E and O modifiers may stand between '%' and the conversion.
        while (*c && (std::strchr("_-0^#", *c) || (*c >= '1' && *c <= '9') || *c == 'E' || *c == 'O'))
            ++c;
        switch (*c) {
        case 'H':
        case 'k':
        case 'R':
        case 'T':
            return true;
        case 'I':
        case 'l':
        case 'r':
            return false;
        case '\0':
            return false;
        default:
            break;
        }
    }
    return false;
}

std::optional<bool> locale_uses_24_hour_clock(const char* locale_name) {
    const locale_t locale = newlocale(LC_TIME_MASK, locale_name, locale_t(0));
    if (locale == locale_t(0))
        return std::nullopt;
    const bool answer = time_format_uses_24_hour(nl_langinfo_l(T_FMT, locale));
    freelocale(locale);
    return answer;
}

bool system_uses_24_hour_clock() {
    static const bool answer = locale_uses_24_hour_clock("").value_or(true);
    return answer;
}
