/*
 * Reads a font description from its end: the last word must be the size, the words before it are
 * taken as styles while they are known, and what remains is the family. The text is split once
 * into views of the caller's string, and the size and styles are then popped off the back, so the
 * order of the steps matters.
 */
#include "platform/appearance/font_name_setting.h"

#include <cstdlib>
#include <vector>

#include "core/text/substring.h"

namespace {

std::vector<std::string_view> words(std::string_view text) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == ','))
            ++i;
        size_t end = i;
        while (end < text.size() && text[end] != ' ' && text[end] != ',')
            ++end;
        if (end > i)
            out.push_back(text.substr(i, end - i));
        i = end;
    }
    return out;
}

} // namespace

std::optional<font_name_setting> parse_font_name_setting(std::string_view text) {
    std::vector<std::string_view> parts = words(text);
    if (parts.size() < 2)
        return std::nullopt;
    // A view has no terminating NUL, which strtod needs, hence the copy.
    const std::string size_text(parts.back());
    char* end = nullptr;
    const double points = std::strtod(size_text.c_str(), &end);
    // The number must fill the whole word, so "10pt" is refused. Writing the test as !(points > 0)
    // refuses NaN too, and the upper bound refuses infinity.
    if (end != size_text.c_str() + size_text.size() || !(points > 0) || points > 1000)
        return std::nullopt;
    parts.pop_back();
    font_name_setting setting;
    // Style words trail the family.
    while (parts.size() > 1) {
        // The first word is never taken as a style, so "Bold 10" gives the family "Bold".
        std::string word(parts.back());
        ascii_lower_in_place(word);
        if (word == "bold")
            setting.options |= font_option::bold;
        else if (word == "italic" || word == "oblique")
            setting.options |= font_option::italic;
        else if (word != "regular" && word != "normal" && word != "book" && word != "medium")
            break;
        parts.pop_back();
    }
    for (std::string_view part : parts) {
        if (!setting.face.empty())
            setting.face += ' ';
        setting.face += part;
    }
    // Points are 72 to the inch and DIP 96, so 10 points become about 13.33.
    setting.pixels = points * 96.0 / 72.0;
    return setting;
}
