// Reading and writing "key=value" lines.
#include "corvane/app/settings/key_value_lines.h"

std::map<std::string, std::string> parse_key_value_lines(substring text) {
    std::map<std::string, std::string> lines;
    const std::string_view all(text.data(), text.size());
    size_t start = 0;
    // start always moves past the feed just found or to the end of the text, so a text that ends
    // in a feed gets no extra empty line.
    while (start < all.size()) {
        const size_t feed = all.find('\n', start);
        const size_t end = feed == std::string_view::npos ? all.size() : feed + 1;
        std::string_view line = all.substr(start, end - start);
        start = end;
        if (feed == std::string_view::npos) {
            while (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
        }
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        // Only the first '=' splits: "A=b=c" gives key "A" and value "b=c", and "=x" is kept under
        // the empty key.
        lines[std::string(line.substr(0, equals))] = std::string(line.substr(equals + 1));
    }
    return lines;
}

std::string format_key_value_lines(const std::map<std::string, std::string>& lines) {
    std::string text;
    // The values bring their own line feeds: "A" with "1\n" and "B" with "2\n" give "A=1\nB=2\n".
    for (const auto& [key, line_value] : lines)
        text += key + "=" + line_value;
    return text;
}
