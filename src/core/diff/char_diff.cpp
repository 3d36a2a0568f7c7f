// Character diff through the line diff (one line per code point) and intra-line highlighting.
#include "core/diff/char_diff.h"

#include "core/diff/diff_lines.h"
#include "core/text/inline_buffer.h"
#include "core/text/unicode.h"

#include <algorithm>

namespace {

constexpr size_t whole_line_limit = 65536;
constexpr uint64_t join_gap = 6;

// Appends one code point as one line. A newline becomes a five-byte sequence that no code point
// encodes to, so that it matches only another newline; an invalid code point becomes an empty line.
void append_code_point_line(inline_buffer& out, char32_t c) {
    static constexpr char newline_mark[5] = {char(0xF0), char(0x84), char(0x90), char(0x80), char(0x80)};
    char bytes[5];
    size_t n = 0;
    if (c == U'\n')
        out.append(newline_mark, sizeof newline_mark);
    else
        n = utf8_encode_checked(uint32_t(c), bytes);
    bytes[n++] = '\n';
    out.append(bytes, n);
}

void to_lines(code_point_range text, inline_buffer& out) {
    for (const char32_t* p = text.begin; p != text.end; ++p)
        append_code_point_line(out, *p);
}

char_diff_hunk whole_line_hunk(code_point_range removed, code_point_range added) {
    return {0, removed.size(), 0, added.size(), removed, added};
}

// The changed share above which the whole line is highlighted, by the number of joined hunks.
float whole_line_threshold(size_t hunk_count, int layout) {
    static constexpr float side_by_side[4] = {0.9f, 0.8f, 0.75f, 0.7f};
    static constexpr float inline_view[4] = {0.9f, 0.45f, 0.4f, 0.3f};
    const size_t row = std::min<size_t>(hunk_count, 4) - 1;
    return layout == 0 ? side_by_side[row] : inline_view[row];
}

} // namespace

std::vector<char_diff_hunk> diff_characters(code_point_range old_text, code_point_range new_text,
                                            bool ignore_whitespace) {
    inline_buffer old_lines, new_lines;
    to_lines(old_text, old_lines);
    to_lines(new_text, new_lines);
    const std::vector<diff_hunk> line_hunks =
        diff_lines(old_lines.view(), new_lines.view(), ignore_whitespace);
    std::vector<char_diff_hunk> hunks;
    hunks.reserve(line_hunks.size());
    // Line i of each byte text is code point i, so the numbers carry over unchanged.
    for (const diff_hunk& h : line_hunks) {
        const char32_t* old_begin = old_text.begin + h.old_start;
        const char32_t* new_begin = new_text.begin + h.new_start;
        hunks.push_back({h.old_start,
                         h.old_count,
                         h.new_start,
                         h.new_count,
                         {old_begin, old_begin + h.old_count},
                         {new_begin, new_begin + h.new_count}});
    }
    return hunks;
}

std::vector<char_diff_hunk> intra_line_diff(code_point_range removed, code_point_range added,
                                            bool ignore_whitespace, int layout) {
    const size_t removed_size = removed.size();
    const size_t added_size = added.size();
    if (removed_size > whole_line_limit || added_size > whole_line_limit)
        return {whole_line_hunk(removed, added)};

    std::vector<char_diff_hunk> joined;
    for (const char_diff_hunk& h : diff_characters(removed, added, ignore_whitespace)) {
        // The gap is measured on the old side only.
        if (joined.empty() || joined.back().old_start + joined.back().old_count + join_gap < h.old_start) {
            joined.push_back(h);
            continue;
        }
        char_diff_hunk& last = joined.back();
        last.old_count = h.old_start + h.old_count - last.old_start;
        last.new_count = h.new_start + h.new_count - last.new_start;
        last.old_text.end = last.old_text.begin + last.old_count;
        last.new_text.end = last.new_text.begin + last.new_count;
    }
    if (joined.empty() || (layout != 0 && layout != 1))
        return joined;

    uint64_t changed = 0;
    for (const char_diff_hunk& h : joined)
        changed += std::max(h.old_count, h.new_count);
    const float share = float(changed) / float(std::max(removed_size, added_size));
    if (share > whole_line_threshold(joined.size(), layout))
        return {whole_line_hunk(removed, added)};
    return joined;
}
