// Splitting a label's text into the lines it draws, so that no control character reaches the font
// (where it would show as a missing glyph).
#include "ui/widgets/labels/label_lines.h"

#include "core/text/grapheme.h"
#include "core/text/utf8_decode.h"

namespace {

bool is_continuation_byte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

bool has_non_ascii(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    return false;
}

// The line with each run of combining marks cut to label_marks_per_character.
void cap_combining_marks(std::string& line) {
    if (!has_non_ascii(line))
        return;
    std::string out;
    size_t copied = 0;
    size_t marks = 0;
    size_t start = 0;
    uint32_t state = utf8_accept;
    uint32_t code_point = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        if (state == utf8_accept)
            start = i;
        utf8_decode_step(state, code_point, static_cast<uint8_t>(line[i]));
        if (state == utf8_reject) {
            state = utf8_accept;
            marks = 0;
            continue;
        }
        if (state != utf8_accept)
            continue;
        if (!is_grapheme_extend(code_point)) {
            marks = 0;
            continue;
        }
        if (++marks <= size_t(label_marks_per_character))
            continue;
        out.append(line, copied, start - copied);
        copied = i + 1;
    }
    if (copied == 0)
        return;
    out.append(line, copied, std::string::npos);
    line = std::move(out);
}

std::vector<std::string> split_lines(std::string_view text) {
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

} // namespace

std::vector<std::string> label_display_lines(std::string_view text) {
    std::vector<std::string> lines = split_lines(text);
    for (std::string& line : lines)
        cap_combining_marks(line);
    return lines;
}
