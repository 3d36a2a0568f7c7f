// Taking the passwords out of URLs in a text.
#include "core/text/url_passwords.h"

#include <algorithm>

namespace {

bool is_scheme_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '-' || c == '.';
}

bool is_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

std::string strip_url_passwords(std::string text) {
    for (size_t marker = text.find("://"); marker != std::string::npos;
         marker = text.find("://", marker + 3)) {
        size_t scheme = marker;
        while (scheme > 0 && is_scheme_char(text[scheme - 1]))
            --scheme;
        while (scheme < marker && !is_letter(text[scheme]))
            ++scheme;
        if (scheme == marker)
            continue;
        const size_t authority = marker + 3;
        const size_t authority_end = std::min(text.find_first_of("/?#\t\n\r ", authority), text.size());
        const size_t at = text.rfind('@', authority_end == 0 ? 0 : authority_end - 1);
        if (at == std::string::npos || at < authority || at >= authority_end)
            continue;
        const size_t colon = text.find(':', authority);
        if (colon < at)
            text.erase(colon, at - colon);
    }
    return text;
}
