/*
 * Turns a dropped uri-list into local paths by walking the text with raw pointers.
 * local_paths_of_uri_list cuts it into lines and hands each one that is neither empty nor a
 * comment to local_path_of_file_uri, whose first refusal ends the whole list.
 */
#include "platform/drag/uri_list.h"

#include "core/codec/hex_digit.h"

std::optional<std::string> local_path_of_file_uri(substring uri) {
    const substring scheme = "file://";
    if (!uri.starts_with_nocase(scheme))
        return std::nullopt;
    const substring rest(uri.begin + scheme.size(), uri.end);
    const char* slash = rest.find_char('/');
    if (!slash)
        return std::nullopt;
    const substring host(rest.begin, slash);
    if (!host.empty() && !host.equals_nocase("localhost"))
        return std::nullopt;
    std::string path;
    for (const char* p = slash; p != rest.end; ++p) {
        char c = *p;
        if (c == '%') {
            // The percent sign needs two characters after it: a closing "%4" leaves 2, which is
            // less than 3, and is refused before p[2] would be read past the end.
            if (rest.end - p < 3)
                return std::nullopt;
            const int high = hex_digit_value(static_cast<unsigned char>(p[1]));
            const int low = hex_digit_value(static_cast<unsigned char>(p[2]));
            if (high < 0 || low < 0)
                return std::nullopt;
            // "%41" gives 4 * 16 + 1 = 65, an 'A'. The step of 2 leaves the last digit to the
            // loop's own ++p.
            c = char(high * 16 + low);
            p += 2;
        }
        // Tested after decoding, so "%00" is refused like a raw NUL.
        if (c == '\0')
            return std::nullopt;
        path += c;
    }
    return path;
}

std::optional<std::vector<std::string>> local_paths_of_uri_list(substring text) {
    // Some sources end the list with a NUL, as if it were a C string.
    while (!text.empty() && text.end[-1] == '\0')
        --text.end;
    std::vector<std::string> paths;
    const char* line = text.begin;
    while (line != text.end) {
        const char* end = substring(line, text.end).find_char('\n');
        const char* next = end ? end + 1 : text.end;
        if (!end)
            end = text.end;
        if (end != line && end[-1] == '\r')
            --end;
        const substring entry(line, end);
        line = next;
        if (entry.empty() || entry[0] == '#')
            continue;
        std::optional<std::string> path = local_path_of_file_uri(entry);
        if (!path)
            return std::nullopt;
        paths.push_back(std::move(*path));
    }
    if (paths.empty())
        return std::nullopt;
    return paths;
}
