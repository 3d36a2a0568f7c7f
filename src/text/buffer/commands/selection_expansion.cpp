// Selection commands: single, split into lines or words, and growing each region by a unit.
#include "text/buffer/commands/selection_expansion.h"

#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/commands/markup_tags.h"
#include "text/buffer/regions/region_ops.h"
#include "text/buffer/view/boundary_flags.h"
#include "text/buffer/view/caret_moves.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/buffer/view/view_lines.h"
#include "text/buffer/view/view_scrolling.h"

#include <algorithm>
#include <functional>

namespace {

// Works out a new selection from the current one and installs it without editing the text. Most
// units go through mapped, which collects the grown regions in a fresh set before the selection is
// replaced. expand_selection picks the unit by name and hands each region to a function for that
// unit. The bracket functions report "no pair" as the region (0, 0), and callers test for it
// before they use the result. The bracket tests and bracket_expansion also serve the smart
// expansion.
const region_set& selection_of(TextBufferView& view) {
    return view.selection()->regions();
}

// The loop reads the live selection by reference, so f must not change the selection while it
// runs.
region_set mapped(TextBufferView& view, const std::function<text_region(const text_region&)>& f) {
    region_set out;
    for (const text_region& r : selection_of(view).regions)
        region_set_add(out, f(r));
    return out;
}

// Bit k of kinds switches on pair k: 1 for round, 2 for square, 4 for curly and 8 for angle
// brackets. With kinds 5, only round and curly ones match.
bool bracket_of(char32_t c, uint32_t kinds, bool opening) {
    static const char32_t open[] = {U'(', U'[', U'{', U'<'};
    static const char32_t close[] = {U')', U']', U'}', U'>'};
    for (int k = 0; k < 4; ++k)
        if ((kinds & (1u << k)) && (opening ? open[k] : close[k]) == c)
            return true;
    return false;
}

// The result runs forwards whichever way x and y were selected. A (0, 0) region would drag the
// start to 0, so bracket_expansion sorts out missing pairs before calling this.
text_region cover(const text_region& x, const text_region& y) {
    return {std::min(region_begin(x), region_begin(y)), std::max(region_end(x), region_end(y)), -1.0};
}

} // namespace

// The range test comes first because callers pass positions such as lo - 1 and hi, which can be -1
// or the buffer size. The scope is asked only once the character itself fits.
bool is_open_bracket_at(TextBufferView& view, int64_t pos, uint32_t kinds) {
    TextBuffer& b = view.buffer();
    return pos >= 0 && pos < b.size() && bracket_of(b.char_at(pos), kinds, true) &&
           b.match_selector(pos, TextBuffer::bracket_scope_selector());
}

bool is_close_bracket_at(TextBufferView& view, int64_t pos, uint32_t kinds) {
    TextBuffer& b = view.buffer();
    return pos >= 0 && pos < b.size() && bracket_of(b.char_at(pos), kinds, false) &&
           b.match_selector(pos, TextBuffer::bracket_scope_selector());
}

void single_selection(TextBufferView& view) {
    const region_set& current = selection_of(view);
    if (current.empty())
        return;
    // Copied, because current refers to the very selection that the next line replaces.
    const text_region first = current[0];
    replace_selection(view, region_set_from_region(first));
    show_region(view, first, 5);
}

void split_selection_into_lines(TextBufferView& view) {
    TextBuffer& buffer = view.buffer();
    const int64_t size = buffer.size();
    const region_set& current = selection_of(view);
    // One decision for the whole selection: a single region reaching past its first line makes
    // every region split into lines; otherwise each one is split into words.
    bool one_line_each = true;
    for (const text_region& r : current.regions)
        if (region_end(r) > view_line_end(view, region_begin(r)))
            one_line_each = false;
    region_set out;
    for (const text_region& r : current.regions) {
        if (!one_line_each) {
            region_set lines;
            buffer.split_lines(make_region(region_begin(r), region_end(r)), lines);
            for (const text_region& line : lines.regions)
                region_set_add(out, line);
            continue;
        }
        const int64_t lo = std::clamp<int64_t>(region_begin(r), 0, size);
        const int64_t hi = std::clamp<int64_t>(region_end(r), 0, size);
        int64_t start = lo;
        bool open = false;
        // Runs up to and including hi, so a word ending exactly there is seen. In "foo bar" with
        // 1-6 selected, start is 1 when the word end at 3 comes, giving 1-3; the word begin at 4
        // opens the next piece, which the test after the loop closes as 4-6.
        for (int64_t k = lo; k <= hi; ++k) {
            const boundary_flags flags = boundary_class(view, k);
            if (flags & boundary::word_begin) {
                start = k;
                open = true;
            } else if (flags & boundary::word_end) {
                if (start < k)
                    region_set_add(out, {start, k, -1.0});
                open = false;
            }
        }
        if (open && start < hi)
            region_set_add(out, {start, hi, -1.0});
    }
    // Carets alone yield no words. One caret at the first region's start then stands in, so a
    // selection that had regions does not end up with none.
    if (out.empty() && !current.empty()) {
        const int64_t at = region_begin(current[0]);
        region_set_add(out, {at, at, -1.0});
    }
    replace_selection(view, out);
}

text_region bracket_expansion(TextBufferView& view, uint32_t kinds, const text_region& r) {
    TextBuffer& b = view.buffer();
    const int64_t size = b.size();
    const int64_t lo = region_begin(r);
    const int64_t hi = region_end(r);
    constexpr int64_t limit = int64_t(1) << 30;
    // The region already fills its pair, so the step takes the brackets in: in "f(ab)", 2-4
    // becomes 1-5.
    if (is_open_bracket_at(view, lo - 1, kinds) && is_close_bracket_at(view, hi, kinds))
        return cover(r, {std::max<int64_t>(lo - 1, 0), std::min(hi + 1, size), -1.0});
    text_region found;
    if (lo == hi) {
        found = b.find_enclosing_brackets(lo, kinds, limit);
    } else if (is_open_bracket_at(view, lo, kinds) && is_close_bracket_at(view, hi - 1, kinds)) {
        // The region is bracketed itself, so the search starts outside it, one before its opener.
        // At the start of the buffer there is no such position, and one past the end is used.
        const text_region pair = b.find_enclosing_brackets(lo < 1 ? hi + 1 : lo - 1, kinds, limit);
        if (region_empty(pair))
            return pair;
        return cover(r, pair);
    } else {
        // The two ends may sit in different pairs, so each is looked up alone. If both are found
        // the result spans both, else the one that exists is used.
        const text_region x = b.find_enclosing_brackets(lo, kinds, limit);
        const text_region y = b.find_enclosing_brackets(hi, kinds, limit);
        found = region_empty(x) ? y : region_empty(y) ? x : cover(x, y);
    }
    // Must come before the brackets are cut off: (0, 0) would turn into (1, -1), which callers no
    // longer recognise as "no pair".
    if (region_empty(found))
        return found;
    return {region_begin(found) + 1, region_end(found) - 1, -1.0};
}

text_region scope_expansion(TextBufferView& view, const text_region& r) {
    TextBuffer& b = view.buffer();
    text_region s;
    if (region_empty(r)) {
        s = b.token_region(r.a, true);
    } else {
        s = cover(b.token_region(r.a, false), b.token_region(r.b, true));
    }
    const text_region k = bracket_expansion(view, uint32_t(b.bracket_flags), r);
    // The shorter of the two wins, as the smaller step; at equal length the bracket result is
    // taken.
    if (region_empty(k) || region_length(s) < region_length(k))
        return s;
    return k;
}

// Counts from pos itself, so callers pass a line start; a position inside the indentation would
// give too low a level.
int64_t indentation_level(TextBufferView& view, int64_t pos) {
    TextBuffer& b = view.buffer();
    const int64_t size = b.size();
    // Measured like every other line: an indented first line has its level too.
    if (pos < 0 || pos >= size)
        return 0;
    // At least 1, since the column is divided by it below.
    const int64_t tab_size = std::max(b.settings.tab_size, 1);
    int64_t column = 0;
    for (int64_t p = pos; p < size; ++p) {
        const char32_t c = b.char_at(p);
        if (c == U' ')
            ++column;
        else if (c == U'\t')
            column = (column / tab_size + 1) * tab_size;
        else if (c == U'\n')
            column = 0;
        else
            break;
    }
    // Rounds up, so a partly filled step counts as a level: with a tab size of 4, column 5 gives
    // (5 + 3) / 4 = 2. A tab in column 2 moves to 4, one in column 4 to 8.
    return (column + tab_size - 1) / tab_size;
}

// Starts at pos's line and adds lines upwards, then downwards, until one is shallower than level.
// Level 0 is answered early, because no line is shallower and the block would be the whole buffer.
text_region indentation_block(TextBufferView& view, int64_t pos, int64_t level) {
    TextBuffer& b = view.buffer();
    const int64_t size = b.size();
    const int64_t p = view_line_start(view, std::clamp<int64_t>(pos, 0, size));
    if (level == -1)
        level = indentation_level(view, p);
    if (level == 0)
        return {p, p, -1.0};
    int64_t first = p;
    while (first > 0) {
        const int64_t above = view_line_start(view, first - 1);
        if (indentation_level(view, above) < level)
            break;
        first = above;
    }
    int64_t last = p;
    while (true) {
        const int64_t below = view_full_line_end(view, last);
        // Also stops when there is no next line; below <= last guards against a last line that
        // cannot move the scan on.
        if (below >= size || below <= last || indentation_level(view, below) < level)
            break;
        last = below;
    }
    return {first, view_full_line_end(view, last), -1.0};
}

void expand_selection(TextBufferView& view, const std::string& to, const std::string& brackets) {
    TextBuffer& b = view.buffer();
    if (to == "line" || to == "line_without_eol") {
        const bool full = to == "line";
        const region_set out = mapped(view, [&](const text_region& r) {
            return full ? view_full_lines(view, r) : view_lines(view, r);
        });
        apply_selection(view, out);
        forget_preferred_x(view);
    } else if (to == "word") {
        replace_selection(view, mapped(view, [&](const text_region& r) { return word_cover(view, r); }));
    } else if (to == "smart") {
        replace_selection(view, mapped(view, [&](const text_region& r) { return smart_expansion(view, r); }));
    } else if (to == "brackets") {
        // Any other text in brackets keeps all the kinds the buffer uses. The numbers below are
        // the bits bracket_of tests.
        uint32_t kinds = uint32_t(b.bracket_flags);
        if (brackets == "(" || brackets == ")")
            kinds = 1;
        else if (brackets == "[" || brackets == "]")
            kinds = 2;
        else if (brackets == "{" || brackets == "}")
            kinds = 4;
        else if (brackets == "<" || brackets == ">")
            kinds = 8;
        replace_selection(view, mapped(view, [&](const text_region& r) {
                              const text_region k = bracket_expansion(view, kinds, r);
                              // Without a pair the region stays as it was instead of jumping to
                              // the start of the buffer.
                              return region_begin(k) == 0 && region_end(k) == 0 ? r : k;
                          }));
    } else if (to == "scope") {
        replace_selection(view, mapped(view, [&](const text_region& r) { return scope_expansion(view, r); }));
    } else if (to == "tag") {
        // Regions without a tag drop out if another region has one; if none has, the selection is
        // left alone.
        region_set out;
        for (const text_region& r : selection_of(view).regions) {
            const text_region t = expand_to_tag(b, r);
            if (!region_empty(t))
                region_set_add(out, t);
        }
        if (!out.empty())
            replace_selection(view, out);
    } else if (to == "indentation") {
        replace_selection(view, mapped(view, [&](const text_region& r) {
                              // A non-empty region is measured from the character before it. When
                              // it is a whole block, that character belongs to the shallower line
                              // above, so repeating the command grows to the next outer block.
                              const int64_t pos = region_empty(r) ? r.a : r.a - 1;
                              const int64_t level = indentation_level(view, view_line_start(view, pos));
                              const text_region block = indentation_block(view, pos, level);
                              // An empty block means level 0, where there is nothing to grow to.
                              return region_empty(block) ? r : block;
                          }));
    }
}
