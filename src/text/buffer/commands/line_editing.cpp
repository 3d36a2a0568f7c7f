// Indent, unindent, join, duplicate and swap whole lines around a view's selection.
#include "text/buffer/commands/line_editing.h"

#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/regions/region_ops.h"
#include "text/buffer/view/caret_moves.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/buffer/view/view_lines.h"
#include "text/buffer/view/view_scrolling.h"

#include <algorithm>

namespace {

int32_t row_of(TextBuffer& buffer, int64_t pos) {
    int32_t row = 0, column = 0;
    buffer.row_col(pos, row, column);
    return row;
}

// The end of the buffer counts as an empty line, and testing it first keeps char_at from being
// asked past the text.
bool empty_line_at(TextBuffer& buffer, int64_t line_start) {
    return line_start >= buffer.size() || buffer.char_at(line_start) == U'\n';
}

bool is_blank(char32_t c) {
    return c == U' ' || c == U'\t';
}

int64_t insert_literal(TextBuffer& buffer, int64_t pos, const std::u32string& text) {
    return buffer.insertCharacters(pos, u32_range(text), true, true);
}

void erase(TextBuffer& buffer, int64_t begin, int64_t end) {
    // Empty and reversed ranges are ignored, so callers can pass a count of zero, as
    // unindent_lines does for a line without indentation.
    if (end <= begin)
        return;
    text_region r = make_region(begin, end);
    buffer.eraseCharacters(r);
}

// The blocks line swaps move: each region's selected lines, adjacent blocks merged into one.
region_set swap_blocks(TextBufferView& view, const region_set& regions) {
    region_set blocks;
    // No block starts at -1, so the first one is never taken as adjacent.
    int64_t previous_end = -1;
    for (const text_region& r : regions.regions) {
        text_region block = selected_full_lines(view, r);
        // Stepping back one character makes touching blocks overlap, so that they merge: {0, 5}
        // and {5, 9} become {0, 5} and {4, 9}, then {0, 9}. Two separate blocks would otherwise
        // swap with each other. The test for 0 keeps the start from going negative.
        if (block.a == previous_end && block.a > 0)
            block.a -= 1;
        previous_end = block.b;
        region_set_add(blocks, block);
    }
    return blocks;
}

// Adds the regions of regions lying inside block (bounds included), shifted, to out.
void carry_selection(const region_set& regions, const text_region& block, int64_t shift, int64_t size,
                     region_set& out) {
    for (size_t i = regions.size(); i-- > 0;) {
        const text_region& r = regions[i];
        // The end bound counts as inside so that a caret at the end of a last line without a line
        // feed travels too.
        if (region_begin(r) < block.a || region_end(r) > block.b)
            continue;
        // Clamping matters when the block loses its line feed. In the text "a", line feed, "b",
        // the first line selected as {0, 2} moves down by 2 to {2, 4}, but the text still has 3
        // characters, giving {2, 3}.
        region_set_add(out, text_region{std::clamp<int64_t>(r.a + shift, 0, size),
                                        std::clamp<int64_t>(r.b + shift, 0, size), -1.0});
    }
}

// Puts the taken regions back: sets that stay at their line keep their place, the others travel
// with their text. place maps a travelled start to where a staying region starts.
template <typename Place>
void restore_named_regions(TextBufferView& view, const named_regions& taken, Place place) {
    keyed_region_map& keyed = view.selection()->keyed_regions();
    const int64_t size = view.buffer().size();
    for (const auto& [key, list] : taken) {
        // A key that has gone in the meantime is skipped; find does not create an entry for it, as
        // the index operator would.
        auto found = keyed.find(key);
        if (found == keyed.end())
            continue;
        region_entry& entry = found->second;
        const bool stays = (entry.flags & region_entry::stay_flag) != 0;
        for (const text_region& r : list) {
            // The taken regions already carry the shift of their text, so travelling ones need no
            // more. For a staying one, both ends move by the distance from its travelled start to
            // the place wanted, which keeps its length and direction.
            const int64_t delta = stays ? place(region_begin(r)) - region_begin(r) : 0;
            region_set_add(entry.regions, text_region{std::clamp<int64_t>(r.a + delta, 0, size),
                                                      std::clamp<int64_t>(r.b + delta, 0, size), -1.0});
        }
    }
}

} // namespace

region_set selection_lines(TextBufferView& view) {
    TextBuffer& buffer = view.buffer();
    region_set out;
    for (const text_region& r : view.selection()->regions().regions) {
        region_set lines;
        // Widened to whole lines before splitting; join_lines takes the end of each resulting line
        // as the position of its line feed.
        buffer.split_lines(make_region(buffer.line_start(region_begin(r)), buffer.line_end(region_end(r))),
                           lines);
        for (const text_region& line : lines.regions)
            region_set_add(out, line);
    }
    return out;
}

// Regions wholly inside range are moved out of their sets, not copied, so the erase and insert of
// a line swap cannot collapse or shift them. They come back through restore_named_regions, already
// moved by offset.
named_regions take_named_regions(TextBufferView& view, const text_region& range, int64_t offset) {
    named_regions out;
    const int64_t lo = region_begin(range), hi = region_end(range);
    for (auto& [key, entry] : view.selection()->keyed_regions()) {
        std::vector<text_region>& regions = region_set_elements(entry.regions);
        std::vector<text_region> kept;
        for (const text_region& r : regions) {
            // A region reaching over a bound stays in its set and follows the edits like any
            // other.
            if (region_begin(r) >= lo && region_end(r) <= hi)
                out[key].push_back(text_region{r.a + offset, r.b + offset, -1.0});
            else
                kept.push_back(r);
        }
        regions = std::move(kept);
    }
    return out;
}

void indent_lines(TextBufferView& view, u32_range text) {
    TextBuffer& buffer = view.buffer();
    const region_set copy = region_set_copy(view.selection()->regions());
    int32_t last_row = -1;
    int64_t shift = 0;
    for (const text_region& r : copy.regions) {
        const int64_t p = region_begin(r) + shift;
        const int32_t row = row_of(buffer, p);
        // Two regions on one row indent it once.
        if (row != last_row) {
            const int64_t start = buffer.line_start(p);
            // Empty lines get no indentation, yet their row still counts as handled.
            if (!empty_line_at(buffer, start))
                shift += buffer.insertCharacters(start, text, false, true);
            last_row = row;
        }
        // Every further line start strictly inside the region.
        for (int64_t g = buffer.full_line_end(region_begin(r) + shift);
             g < region_end(r) + shift && g < buffer.size() && buffer.at_line_start(g);
             g = buffer.full_line_end(g)) {
            const int32_t g_row = row_of(buffer, g);
            if (g_row == last_row)
                continue;
            last_row = g_row;
            if (empty_line_at(buffer, g))
                continue;
            const int64_t n = buffer.insertCharacters(g, text, false, true);
            // The loop's bound uses shift as well, so it moves along with the text. g stays at the
            // start of its line, from which the next step finds the following one.
            shift += n;
        }
    }
    if (!copy.empty())
        show_regions(view, copy, show_flag::animate);
}

void unindent_lines(TextBufferView& view) {
    TextBuffer& buffer = view.buffer();
    // At least 1, so that a zero or negative setting still removes one space.
    const int64_t tab_size = std::max<int32_t>(buffer.settings.tab_size, 1);
    const region_set copy = region_set_copy(view.selection()->regions());
    int32_t last_row = -1;
    int64_t removed = 0;
    for (const text_region& r : copy.regions) {
        int64_t e = buffer.line_start(region_begin(r) - removed);
        // The first pass always runs, because a caret's line start is often not before the
        // region's end.
        bool first = true;
        while (first || e < region_end(r) - removed) {
            first = false;
            if (e > buffer.size())
                break;
            const int32_t row = row_of(buffer, e);
            // A line shared by two regions loses one level, not two.
            if (buffer.at_line_start(e) && row != last_row) {
                int64_t count = 0;
                // One level is a single tab or up to tab_size spaces: with tab_size 4, a line
                // starting with 2 spaces loses 2.
                if (buffer.char_at(e) == U'\t')
                    count = 1;
                else
                    while (count < tab_size && e + count < buffer.size() && buffer.char_at(e + count) == U' ')
                        ++count;
                erase(buffer, e, e + count);
                last_row = row;
                removed += count;
            }
            // Only line starts matter: go on at the next one.
            const int64_t next = buffer.full_line_end(e);
            // Stops when there is no further line: either the step made no progress, or it reached
            // the end of a last line without a line feed.
            if (next <= e || (next == buffer.size() && !buffer.at_line_start(next)))
                break;
            e = next;
        }
    }
    if (!copy.empty())
        show_regions(view, copy, show_flag::animate);
}

void join_lines(TextBufferView& view) {
    TextBuffer& buffer = view.buffer();
    region_set moved;
    // Carets go to the end of their line first, which is where the join happens, so they end up at
    // the seam. Non-empty regions stay as they are.
    for (const text_region& r : view.selection()->regions().regions) {
        if (region_empty(r)) {
            const int64_t end = buffer.line_end(r.b);
            region_set_add(moved, make_region(end, end));
        } else {
            region_set_add(moved, r);
        }
    }
    replace_selection(view, moved);

    const region_set lines = selection_lines(view);
    // From the last line up, so that each join leaves the offsets of the lines before it valid.
    for (size_t i = lines.size(); i-- > 0;) {
        const int64_t lf = region_end(lines[i]);
        // The last line has no line feed to remove and nothing to join with.
        if (lf >= buffer.size())
            continue;
        erase(buffer, lf, lf + 1);
        int64_t after = lf;
        while (after < buffer.size() && is_blank(buffer.char_at(after)))
            ++after;
        // Blanks on both sides of the seam are removed, back to the line's start at most: "foo"
        // with trailing blanks and an indented "bar" become "foobar" before the single blank goes
        // in.
        int64_t before = lf;
        while (before > buffer.line_start(lf) && is_blank(buffer.char_at(before - 1)))
            --before;
        erase(buffer, before, after);
        const char32_t last = before > 0 ? buffer.char_at(before - 1) : U'\0';
        // A caret at the join stays in front of the blank.
        const char32_t blank = U' ';
        // No blank follows an opening bracket or a quote: "call(" joined with "x)" gives
        // "call(x)".
        if (last != U'"' && last != U'\'' && last != U'(' && last != U'[' && last != U'{')
            buffer.insertCharacters(before, u32_range(&blank, &blank + 1), true, false);
    }

    // A second pass strips blanks left at the ends, such as the one inserted when the following
    // line was empty.
    const region_set joined = selection_lines(view);
    for (size_t i = joined.size(); i-- > 0;) {
        const int64_t end = region_end(joined[i]);
        int64_t begin = end;
        while (begin > region_begin(joined[i]) && is_blank(buffer.char_at(begin - 1)))
            --begin;
        erase(buffer, begin, end);
    }
}

void duplicate_lines(TextBufferView& view, const region_set& regions) {
    TextBuffer& buffer = view.buffer();
    region_set& selection = view.selection()->regions();
    // The selection is rebuilt from the copies, so regions must not be the view's own live
    // selection: it would be empty before the loop starts.
    region_set_elements(selection).clear();
    buffer.stop_merging();
    // Working from the end keeps the offsets in regions valid, while copies already added to the
    // live selection follow the inserts made before them.
    for (size_t i = regions.size(); i-- > 0;) {
        const text_region& r = regions[i];
        int64_t n = 0;
        if (region_empty(r)) {
            const text_region lines = selected_full_lines(view, r);
            std::u32string text = buffer.substr(lines);
            // A last line without a line feed gets one in front of its copy: "b" at the end is
            // followed by a line feed and "b". That makes n 2, which puts the caret at the same
            // column of the copy.
            if (text.empty() || text.back() != U'\n')
                text.insert(text.begin(), U'\n');
            n = buffer.insertCharacters(lines.b, u32_range(text), false, true);
        } else {
            const std::u32string text = buffer.substr(r);
            n = buffer.insertCharacters(region_end(r), u32_range(text), false, true);
        }
        region_set_add(selection, text_region{r.a + n, r.b + n, -1.0});
    }
    show_selection(view, show_flag::animate);
}

void swap_lines_up(TextBufferView& view, const region_set& regions) {
    TextBuffer& buffer = view.buffer();
    const region_set blocks = swap_blocks(view, regions);
    // With the first block already at the top nothing moves, not even blocks further down.
    if (blocks.empty() || blocks[0].a == 0)
        return;
    region_set moved;
    // Each swap keeps the length of the text it touches, and adjacent blocks are already merged,
    // so going from the end leaves the blocks before it at their offsets.
    for (size_t i = blocks.size(); i-- > 0;) {
        const text_region block = blocks[i];
        const text_region above = buffer.full_line(block.a - 1);
        const int64_t m = above.b - above.a;
        // True for a block that ends the buffer without a line feed, including the empty line
        // after a final one.
        const bool last =
            block.b == buffer.size() && (block.a == block.b || buffer.char_at(block.b - 1) != U'\n');
        const named_regions taken = take_named_regions(view, block, -m);
        const std::u32string text = buffer.substr(block);
        erase(buffer, block.a, block.b);
        // The line feed of the line above now ends the buffer. It moves in front of that line,
        // where it ends the moved text: "a", line feed, "b" turns into "b", line feed, "a".
        if (last) {
            erase(buffer, buffer.size() - 1, buffer.size());
            insert_literal(buffer, above.a, U"\n");
        }
        insert_literal(buffer, above.a, text);
        carry_selection(regions, block, -m, buffer.size(), moved);
        // A staying region keeps its column on the line now below its moved text.
        restore_named_regions(view, taken, [&](int64_t start) {
            // The line after the travelled start has the row the region had before the swap. The
            // column is cut to that line's end when the line is shorter.
            const int64_t line = buffer.full_line_end(start);
            return std::min(line + start - buffer.line_start(start), buffer.line_end(line));
        });
    }
    // The selection the edits shifted is replaced whole.
    replace_selection(view, moved);
    show_selection(view, show_flag::animate);
}

void swap_lines_down(TextBufferView& view, const region_set& regions) {
    TextBuffer& buffer = view.buffer();
    const region_set blocks = swap_blocks(view, regions);
    if (blocks.empty())
        return;
    const text_region& final_block = blocks.regions.back();
    const bool final_lf = buffer.size() > 0 && buffer.char_at(buffer.size() - 1) == U'\n';
    // The last block needs something below it: more text, or a final line feed, after which there
    // is an empty line to swap with.
    if (!(final_block.b < buffer.size() || (final_block.b == buffer.size() && final_lf)))
        return;
    region_set moved;
    for (size_t i = blocks.size(); i-- > 0;) {
        const text_region block = blocks[i];
        const text_region below = buffer.full_line(block.b);
        const int64_t h = below.b - below.a;
        // The line below ends the buffer without a line feed, or is the empty line after a final
        // one.
        const bool last = below.b == buffer.size() && (h == 0 || buffer.char_at(below.b - 1) != U'\n');
        // Text that travels lands one further when a line feed goes in between.
        const int64_t shift = h + (last ? 1 : 0);
        const named_regions taken = take_named_regions(view, block, shift);
        const std::u32string text = buffer.substr(block);
        // The copy goes in below before the original is erased, so the offsets of block still hold
        // for the erase at the end.
        insert_literal(buffer, below.b, text);
        // The inserted text ends in a line feed that is now surplus at the end of the buffer,
        // while the line below lacks one. Moving "a" down in "a", line feed, "b" passes through
        // "a", line feed, "ba" and ends as "b", line feed, "a".
        if (last) {
            erase(buffer, buffer.size() - 1, buffer.size());
            insert_literal(buffer, below.b, U"\n");
        }
        erase(buffer, block.a, block.b);
        carry_selection(regions, block, shift, buffer.size(), moved);
        // A staying region keeps its column on the line now above its moved text.
        restore_named_regions(view, taken, [&](int64_t start) {
            // One character before the moved line lies on the line above, which has the region's
            // old row; the max holds this at 0.
            const int64_t moved_line = buffer.line_start(start);
            const int64_t line = buffer.line_start(std::max<int64_t>(moved_line - 1, 0));
            return std::min(line + start - moved_line, buffer.line_end(line));
        });
    }
    replace_selection(view, moved);
    show_selection(view, show_flag::animate);
}
