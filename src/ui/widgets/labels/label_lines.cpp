// Splitting a label's text into the lines it draws, so that no control character reaches the font
// (where it would show as a missing glyph).
#include "ui/widgets/labels/label_lines.h"

namespace {

bool is_continuation_byte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

} // namespace

std::vector<std::string> label_display_lines(std::string_view text) {
    std::vector<std::string> lines(1);
    if (text.find_first_of("\t\r\n") == std::string_view::npos) {
        lines.front().assign(text);
        return lines;
    }
    int column = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') {
            if (i + 1 < text.size())
                lines.emplace_back();
            column = 0;
        } else if (c == '\r') {
            continue;
        } else if (c == '\t') {
            const int blanks = label_tab_width - column % label_tab_width;
            lines.back().append(static_cast<size_t>(blanks), ' ');
            column += blanks;
        } else {
            lines.back().push_back(c);
            if (!is_continuation_byte(c))
                ++column;
        }
    }
    return lines;
}
