// Paragraph detection and rewrapping over the characters and comment scopes of a buffer.
#include "text/buffer/commands/paragraphs.h"

#include "core/text/unicode_properties.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/regions/region_ops.h"
#include "text/buffer/view/caret_moves.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/buffer/view/view_lines.h"

#include <algorithm>

namespace {

// Splits text into paragraphs by classifying lines, and rewraps them to a width. The predicates
// judge a line by its characters and comment scopes; plain_paragraph and markup_paragraph grow a
// region line by line until a predicate stops them. wrap_lines first collects the selection's
// paragraphs through markup_paragraph, then wrap_paragraph joins each one into a single string,
// breaks it again behind a repeated prefix, and puts it back in one replacement. Collecting must
// finish before the first edit, since the paragraphs are plain offsets into the buffer.
bool is_white(char32_t c) {
    return c == U'\t' || c == U'\n' || c == U' ';
}

// Zs holds the space and the no-break space, but not the tab or line feed, which are control
// characters. Wrapping therefore never breaks at a tab.
bool is_zs(char32_t c) {
    return unicode_category(uint32_t(c)) == category_zs;
}

// Relies on the punctuation categories lying together in the enum, from category_pc to
// category_po. "+" and ">" are math symbols in Unicode, so callers that want them as marks test
// for them separately.
bool is_punctuation(char32_t c) {
    const unicode_general_category k = unicode_category(uint32_t(c));
    return k >= category_pc && k <= category_po;
}

bool is_bracket(char32_t c) {
    return c == U'(' || c == U')' || c == U'[' || c == U']' || c == U'{' || c == U'}';
}

bool is_open_bracket(char32_t c) {
    return c == U'(' || c == U'[' || c == U'{';
}

bool comment_punctuation(TextBuffer& buffer, int64_t pos) {
    return buffer.match_selector(pos, "punctuation.definition.comment");
}

} // namespace

// An empty line counts as blank.
bool is_blank_line(TextBuffer& buffer, const text_region& line) {
    for (int64_t p = region_begin(line); p < region_end(line); ++p)
        if (!is_white(buffer.char_at(p)))
            return false;
    return true;
}

bool is_comment_line(TextBuffer& buffer, const text_region& line) {
    bool seen = false;
    for (int64_t p = region_begin(line); p < region_end(line); ++p) {
        const char32_t c = buffer.char_at(p);
        if (c == U'\t' || c == U' ')
            continue;
        // A region that includes its line feed is decided by its own characters.
        if (c == U'\n')
            return seen;
        if (!buffer.match_selector(p, "comment"))
            return false;
        seen = true;
    }
    // Reached when the region has no line feed. A line of blanks alone then counts as comment if
    // the scope at its end does, as inside a block comment.
    return seen || buffer.match_selector(region_end(line), "comment");
}

// True for an empty line, a rule such as "// ----", or comment marks standing alone. A bracket
// makes the line ordinary text, although it is punctuation by category.
bool is_separator_line(TextBuffer& buffer, const text_region& line) {
    for (int64_t p = region_begin(line); p < region_end(line); ++p) {
        const char32_t c = buffer.char_at(p);
        if (is_bracket(c))
            return false;
        if (!is_white(c) && !is_punctuation(c) && !comment_punctuation(buffer, p))
            return false;
    }
    return true;
}

bool has_list_marker(TextBuffer& buffer, const text_region& line) {
    for (int64_t p = region_begin(line); p < region_end(line); ++p) {
        const char32_t c = buffer.char_at(p);
        if (is_bracket(c))
            return false;
        const bool comment_mark = comment_punctuation(buffer, p);
        const bool mark = is_punctuation(c) || c == U'+' || c == U'>';
        if (!is_zs(c) && !mark && !comment_mark)
            return false;
        // Comment marks are passed over, so "// - item" is recognised by its "-". A preprocessor
        // mark is passed over too, and the letter after it then ends the scan with false.
        if (mark && !comment_mark && !buffer.match_selector(p, "meta.preprocessor"))
            return true;
    }
    return false;
}

text_region plain_paragraph(TextBufferView& view, const text_region& r) {
    TextBuffer& buffer = view.buffer();
    const int64_t size = buffer.size();
    text_region first = view_line(view, region_begin(r));
    const bool comment = is_comment_line(buffer, first);
    if (!is_blank_line(buffer, first)) {
        // The offset before a line's start belongs to the line above, and the end of a full line
        // is the start of the one below; both loops step by this.
        while (region_begin(first) > 0) {
            const text_region above = view_line(view, region_begin(first) - 1);
            // Only a paragraph that starts in a comment is held to comment lines; one that starts
            // in code may take in comment lines next to it.
            if (is_blank_line(buffer, above) || (comment && !is_comment_line(buffer, above)))
                break;
            first = above;
        }
    }
    text_region last = view_full_line(view, region_end(r));
    if (!is_blank_line(buffer, last)) {
        while (region_end(last) < size) {
            const text_region below = view_full_line(view, region_end(last));
            if (is_blank_line(buffer, below) || (comment && !is_comment_line(buffer, below)))
                break;
            last = below;
        }
    }
    return {region_begin(first), region_end(last), -1.0};
}

text_region markup_paragraph(TextBufferView& view, const text_region& r) {
    TextBuffer& buffer = view.buffer();
    const int64_t size = buffer.size();
    text_region first = view_line(view, region_begin(r));
    const bool comment = is_comment_line(buffer, first);
    if (!is_separator_line(buffer, first)) {
        // The test is on the line already taken, so the marker line itself becomes the item's
        // first line. The downward loop tests the line below instead and stops before the next
        // item.
        while (!has_list_marker(buffer, first) && region_begin(first) > 0) {
            const text_region above = view_line(view, region_begin(first) - 1);
            // Unlike plain_paragraph, this stops at a change in either direction between comment
            // and other text.
            if (is_separator_line(buffer, above) || is_comment_line(buffer, above) != comment)
                break;
            first = above;
        }
    }
    text_region last = view_full_line(view, region_end(r));
    if (!is_separator_line(buffer, last)) {
        while (region_end(last) < size) {
            const text_region below = view_full_line(view, region_end(last));
            if (is_separator_line(buffer, below) || is_comment_line(buffer, below) != comment ||
                has_list_marker(buffer, below))
                break;
            last = below;
        }
    }
    return {region_begin(first), region_end(last), -1.0};
}

std::vector<text_region> wrap_paragraphs(TextBufferView& view) {
    TextBuffer& buffer = view.buffer();
    std::vector<text_region> out;
    for (const text_region& r : view.selection()->regions().regions) {
        const int64_t stop = view_full_line_end(view, region_end(r));
        int64_t pos = region_begin(r);
        // Runs at least once, so a caret also yields its paragraph.
        do {
            const text_region p = markup_paragraph(view, {pos, pos, -1.0});
            // Drops a paragraph that overlaps the last one kept, as when two carets stand in the
            // same paragraph. The list thus stays ascending and free of overlaps.
            if (!is_separator_line(buffer, p) && (out.empty() || region_begin(p) >= region_end(out.back())))
                out.push_back(p);
            // The paragraph's last character, not its end, is looked up, because the end is
            // already the start of the following line. The maximum covers an empty region.
            const int64_t next = view_full_line_end(view, std::max(region_begin(p), region_end(p) - 1));
            // At the end of the text there is no further line, and without this the loop would not
            // advance.
            if (next <= pos)
                break;
            pos = next;
        } while (pos < stop);
    }
    return out;
}

namespace {

// Columns of a prefix: a tab reaches the next tab stop.
int64_t prefix_columns(const std::u32string& prefix, int32_t tab_size) {
    // With tab_size 4, a tab and "// " come to 4 + 3 = 7 columns, and two blanks and a tab to 4.
    // tab_size must not be 0; the caller raises it to at least 1.
    int64_t column = 0;
    for (char32_t c : prefix)
        column = c == U'\t' ? (column / tab_size + 1) * tab_size : column + 1;
    return column;
}

// What every line a wrap makes starts with, from the paragraph's first line.
std::u32string continuation_prefix(TextBuffer& buffer, int64_t line_start, int64_t end) {
    std::u32string out;
    for (int64_t p = line_start; p < end; ++p) {
        const char32_t c = buffer.char_at(p);
        if (c == U'\n') {
            out += U' ';
            break;
        }
        const bool comment_mark = comment_punctuation(buffer, p);
        const bool mark = is_punctuation(c) || c == U'+' || c == U'>';
        if (is_bracket(c) || !(is_white(c) || is_zs(c) || mark || comment_mark))
            break;
        // Comment marks are repeated on each new line, while list marks become blanks so that the
        // text lines up under the item: "// - item" gives "//" and three blanks. A block comment's
        // opening "/" stands for two characters, replaced by two blanks, so the comment is not
        // opened again.
        if (comment_mark) {
            if (c == U'/' && buffer.match_selector(p, "comment.block")) {
                out += U"  ";
                ++p;
            } else {
                out += c;
            }
        } else if (mark) {
            out += U' ';
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

void wrap_paragraph(TextBufferView& view, const text_region& region, int64_t width) {
    TextBuffer& buffer = view.buffer();
    int64_t end = region_end(region);
    // The last line feed stays outside the text that is replaced.
    if (end > region_begin(region) && buffer.char_at(end - 1) == U'\n')
        --end;
    int64_t start = view_line_start(view, region_begin(region));
    while (start < end && is_separator_line(buffer, view_line(view, start)))
        start = view_full_line_end(view, start);
    if (start >= end)
        return;
    // The paragraph's lines: up to a separator line or a new list item.
    int64_t last_end = view_line_end(view, start);
    // Without a line feed after the last line, next equals last_end and the loop ends.
    for (int64_t next = view_full_line_end(view, start); next < end && next > last_end;
         next = view_full_line_end(view, next)) {
        const text_region line = view_line(view, next);
        if (is_separator_line(buffer, line) || has_list_marker(buffer, line))
            break;
        last_end = region_end(line);
    }
    const std::u32string prefix = continuation_prefix(buffer, start, last_end + 1);
    const int32_t tab_size = std::max(buffer.settings.tab_size, 1);
    const int64_t columns = prefix_columns(prefix, tab_size);
    // The prefix alone is wider than the line, so the paragraph is left as it is. Past this point
    // capacity is 0 or more.
    if (width < columns)
        return;

    // Join the lines: each line end and the next line's markers become one blank, or nothing
    // before an opening bracket.
    std::u32string text;
    for (int64_t p = start; p < last_end;) {
        const char32_t c = buffer.char_at(p);
        if (c != U'\n') {
            text += c;
            ++p;
            continue;
        }
        // One blank before the line feed is dropped, so that the blank added below does not double
        // it.
        if (!text.empty() && is_zs(text.back()))
            text.pop_back();
        ++p;
        while (p < last_end) {
            const char32_t n = buffer.char_at(p);
            if (n == U'\t' || n == U' ' || n == U'>' || comment_punctuation(buffer, p))
                ++p;
            else
                break;
        }
        if (!is_open_bracket(buffer.char_at(p)) || p >= last_end)
            text += U' ';
    }

    // Break greedily; every line holds the prefix and the same number of text characters.
    const int64_t capacity = width - columns;
    const int64_t prefix_length = int64_t(prefix.size());
    const int64_t final_lf = last_end < buffer.size() && buffer.char_at(last_end) == U'\n' ? 1 : 0;
    // line is the offset in text where the current line's own words begin. The first line still
    // has its original marker, and the prefix has one character for each one read from it, so the
    // same length serves for both.
    int64_t line = prefix_length;
    while (int64_t(text.size()) - line > capacity) {
        const int64_t limit = line + capacity;
        const int64_t text_end = int64_t(text.size()) + final_lf;
        int64_t cut_from = -1;
        int64_t cut_to = -1;
        // Starts at limit itself, since a blank there leaves exactly capacity characters before
        // it. With no prefix and width 9, "aaaa bbbb cc" has its blank at 9 and breaks there; with
        // width 8 the search goes back to the blank at 4.
        for (int64_t j = limit; j > line && cut_from < 0; --j) {
            const char32_t c = text[size_t(j)];
            if (is_zs(c)) {
                int64_t run_start = j;
                while (run_start > line && is_zs(text[size_t(run_start - 1)]))
                    --run_start;
                int64_t after = j + 1;
                while (after < int64_t(text.size()) && is_zs(text[size_t(after)]))
                    ++after;
                const char32_t next = after < int64_t(text.size()) ? text[size_t(after)] : 0;
                const bool mark_next = is_punctuation(next) || next == U'+' || next == U'>';
                // A line starting with a mark would be taken for a list item by has_list_marker at
                // the next wrap. The blank also needs text after it, one character with a final
                // line feed and two without, and text before it, so that no line is left empty.
                if (!mark_next && j < text_end - 2 && run_start > line) {
                    cut_from = run_start;
                    cut_to = after;
                }
                j = run_start;
            } else if (is_open_bracket(c) && j - line >= 2) {
                int64_t run_start = j;
                while (run_start > line && is_zs(text[size_t(run_start - 1)]))
                    --run_start;
                if (run_start > line) {
                    cut_from = run_start;
                    cut_to = j;
                }
            }
        }
        if (cut_from < 0) {
            // A word longer than the line: break at the first blank after it.
            int64_t j = limit;
            while (j < int64_t(text.size()) && !is_zs(text[size_t(j)]))
                ++j;
            // No blank is left, so the rest stays on one overlong line.
            if (j >= int64_t(text.size()))
                break;
            cut_from = j;
            cut_to = j;
            while (cut_to < int64_t(text.size()) && is_zs(text[size_t(cut_to)]))
                ++cut_to;
        }
        // The blanks at the break are replaced, not kept, so no line ends in them.
        text.replace(size_t(cut_from), size_t(cut_to - cut_from), U"\n" + prefix);
        // Past the line feed and the prefix: with a cut at 20 and a prefix of 3 characters, the
        // next words start at 24.
        line = cut_from + 1 + prefix_length;
    }
    text_region whole{start, last_end, -1.0};
    // A paragraph that is already wrapped causes no edit.
    if (buffer.substr(whole) != text)
        buffer.replaceCharacters(whole, u32_range(text), true);
}

void wrap_lines(TextBufferView& view, int64_t width) {
    const std::vector<text_region> paragraphs = wrap_paragraphs(view);
    // Going from last to first keeps the offsets of the paragraphs still to be wrapped valid, as
    // each replacement changes only text after them.
    for (auto p = paragraphs.rbegin(); p != paragraphs.rend(); ++p)
        wrap_paragraph(view, *p, width);
}

void expand_selection_to_paragraph(TextBufferView& view, bool markup_aware) {
    // Gathered in a separate set, because the loop is still reading the selection that is to be
    // replaced.
    region_set out;
    for (const text_region& r : view.selection()->regions().regions)
        region_set_add(out, markup_aware ? markup_paragraph(view, r) : plain_paragraph(view, r));
    replace_selection(view, out);
}
