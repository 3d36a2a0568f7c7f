// Typing and deletion at every caret, last region first so earlier regions never shift.
#include "text/buffer/view/typing_edits.h"

#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/regions/region_ops.h"
#include "text/buffer/view/auto_whitespace.h"
#include "text/buffer/view/boundary_flags.h"
#include "text/buffer/view/grapheme_cursor.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/buffer/view/view_scrolling.h"

#include <algorithm>
#include <vector>

namespace {

bool typed_blank(char32_t c) {
    return c == U' ' || c == U'\t';
}

bool edit_refused(TextBuffer& buffer) {
    return buffer.read_only || buffer.reloading;
}

// The reference is into the selection itself, which edits move and can shrink, so callers fetch it
// again after an edit instead of keeping an element.
std::vector<text_region>& live_regions(TextBufferView& view) {
    return region_set_elements(view.selection()->regions());
}

// Shared last step of typing and deletion. Lines the carets have left lose their records first, so
// the reindent that follows works only on records still in use.
void finish_edits(TextBufferView& view) {
    erase_auto_whitespace(view);
    reindent_auto_whitespace(view);
    if (!view.selection()->regions().empty())
        show_selection(view, show_flag::animate);
}

// Expects a <= b. Equal ends make no call to the buffer, so callers can pass a caret's empty range
// without testing it.
void erase_range(TextBuffer& buffer, int64_t a, int64_t b) {
    text_region r{a, b, -1.0};
    if (a != b)
        buffer.eraseCharacters(r);
}

bool tab_stops_on(TextBuffer& buffer, bool delete_to_tab_stop) {
    return delete_to_tab_stop && buffer.settings.translate_tabs_to_spaces && buffer.settings.use_tab_stops;
}

bool any_non_empty(TextBufferView& view) {
    for (const text_region& r : view.selection()->regions().regions)
        if (r.a != r.b)
            return true;
    return false;
}

// Inserts text at every region's smaller end and then erases what the region still covers.
// overwrite: a lone line feed is plain text, and a caret takes out as many characters of its line
// as were typed.
void type_text(TextBufferView& view, u32_range text, bool overwrite) {
    TextBuffer& buffer = view.buffer();
    if (edit_refused(buffer))
        return;
    // Counts the whole text in code points, line feeds included; an overwriting caret uses it
    // below.
    const int64_t length = int64_t(text.size());
    // Carets only and no line feed: one insertion at every caret, the carets moved once for all.
    if (view.selection()->regions().size() > 1 && !any_non_empty(view) &&
        std::find(text.begin, text.end, U'\n') == text.end) {
        std::vector<int64_t> carets;
        carets.reserve(view.selection()->regions().size());
        for (const text_region& r : view.selection()->regions().regions)
            carets.push_back(r.b);
        buffer.insert_at_each(carets, text);
        finish_edits(view);
        return;
    }
    // Last region first, so an edit leaves the regions still to come where they are. The size is
    // tested again in each round because an edit can leave fewer regions than the loop started
    // with.
    for (size_t i = view.selection()->regions().size(); i-- > 0;) {
        if (i >= view.selection()->regions().size())
            continue;
        // Noted before inserting, because it decides below between overwriting and erasing a
        // selection.
        const bool was_empty = live_regions(view)[i].a == live_regions(view)[i].b;
        // Read anew for each piece: every insertion moves the region's smaller end, and the next
        // piece has to land after the previous one.
        auto start = [&] { return region_begin(view.selection()->regions()[i]); };
        const char32_t* piece = text.begin;
        // Splits at line feeds so that each can bring its indentation: "ab\ncd" becomes an
        // insertion of "ab", a newline and an insertion of "cd". A text ending in a line feed
        // leaves an empty rest, which ends the loop.
        while (piece != text.end) {
            const char32_t* lf = std::find(piece, text.end, U'\n');
            if (lf == text.end) {
                buffer.insertCharacters(start(), u32_range(piece, text.end), false, true);
                break;
            }
            if (lf != piece)
                buffer.insertCharacters(start(), u32_range(piece, lf), false, true);
            // True for a line feed that starts the text or directly follows another one. In "ab\n"
            // the feed comes after "ab", so it still goes through insert_newline, even when
            // overwriting.
            if (overwrite && lf == piece) {
                const char32_t one[1] = {U'\n'};
                buffer.insertCharacters(start(), u32_range(one, one + 1), true, true);
            } else {
                insert_newline(view, start(), U'\n');
            }
            piece = lf + 1;
        }
        if (i >= view.selection()->regions().size())
            continue;
        const text_region now = view.selection()->regions()[i];
        if (overwrite && was_empty) {
            const int64_t caret = now.b;
            // The caret now stands after the new text. Typing "xy" at 4 in "abcdefgh" gives
            // "abcdxyefgh" with the caret at 6, and erasing 6 to 8 leaves "abcdxygh". The line end
            // caps the range, so overwriting never joins two lines.
            erase_range(buffer, caret, std::min(caret + length, buffer.line_end(caret)));
        } else {
            // Relies on the insertions having pushed the region's smaller end past the new text,
            // so only the old selection goes. For a caret the range is empty.
            erase_range(buffer, region_begin(now), region_end(now));
        }
    }
    finish_edits(view);
}

} // namespace

// The character at pos itself is not looked at, and a pos at the start of its line gives true.
bool only_whitespace_before(TextBufferView& view, int64_t pos) {
    TextBuffer& buffer = view.buffer();
    for (int64_t p = buffer.line_start(pos); p < pos; ++p)
        if (!typed_blank(buffer.char_at(p)))
            return false;
    return true;
}

void view_insert(TextBufferView& view, u32_range text) {
    type_text(view, text, false);
}

void view_overwrite(TextBufferView& view, u32_range text) {
    type_text(view, text, true);
}

// Leaves automatic whitespace and scrolling to the caller; carets among the regions erase nothing.
void erase_selection(TextBufferView& view) {
    TextBuffer& buffer = view.buffer();
    if (edit_refused(buffer))
        return;
    for (size_t i = view.selection()->regions().size(); i-- > 0;) {
        if (i >= view.selection()->regions().size())
            continue;
        const text_region r = view.selection()->regions()[i];
        erase_range(buffer, region_begin(r), region_end(r));
    }
}

// The edit is opened before erase_selection checks whether editing is refused, so begin and end
// stay paired even when nothing is erased. Automatic whitespace is not tidied here.
void erase_selection_in_edit(TextBufferView& view) {
    TextBuffer& buffer = view.buffer();
    buffer.begin_edit("");
    erase_selection(view);
    buffer.end_edit(&view, true, false);
    if (!view.selection()->regions().empty())
        show_selection(view, show_flag::animate);
}

void view_left_delete(TextBufferView& view, bool delete_to_tab_stop) {
    TextBuffer& buffer = view.buffer();
    if (edit_refused(buffer))
        return;
    // One non-empty region is enough to make this a plain erase of the selection: carets beside it
    // delete nothing.
    if (any_non_empty(view)) {
        erase_selection(view);
        finish_edits(view);
        return;
    }
    for (const text_region& r : region_set_copy(view.selection()->regions()).regions)
        buffer.erase_phantom(r.b);
    // Decided once for all carets before anything is erased: a single caret with text before it on
    // its line puts every caret in plain mode.
    bool tab_mode = tab_stops_on(buffer, delete_to_tab_stop);
    for (const text_region& r : view.selection()->regions().regions)
        tab_mode = tab_mode && only_whitespace_before(view, r.b);
    const int32_t tab_size = buffer.settings.tab_size;
    // In tab mode, the start of the range erased last; a caret beyond it is passed over. Starting
    // at the text's size, it lets the first caret through.
    int64_t limit = buffer.size();
    for (size_t i = view.selection()->regions().size(); i-- > 0;) {
        if (i >= view.selection()->regions().size())
            continue;
        const int64_t caret = view.selection()->regions()[i].b;
        // At the start of the text this clamps -1 to 0, so the range is empty and nothing is
        // erased.
        const int64_t prev = std::max<int64_t>(previous_caret_position(view, caret), 0);
        if (!tab_mode) {
            erase_range(buffer, prev, caret);
            continue;
        }
        if (caret > limit)
            continue;
        int32_t row = 0;
        int32_t col = 0;
        buffer.row_col(caret, row, col);
        int64_t start = prev;
        // A prev further back than one position means a fold is being removed whole, so tab stops
        // do not apply.
        if (col > 0 && prev == caret - 1) {
            // Distance back to the previous tab stop: with a tab size of 4, column 6 gives 2 and
            // column 8 gives a full 4. A tab size of 0 gives 0, so the walk finds nothing and one
            // character goes.
            const int64_t n = tab_size > 0 && col % tab_size != 0 ? col % tab_size : tab_size;
            int64_t walk = caret;
            // Takes spaces only. If a tab stands right before the caret, walk stays put and start
            // remains prev.
            while (walk > 0 && caret - walk < n && buffer.char_at(walk - 1) == U' ')
                --walk;
            if (walk != caret)
                start = walk;
        }
        erase_range(buffer, start, caret);
        limit = start;
    }
    finish_edits(view);
}

void view_right_delete(TextBufferView& view, bool delete_to_tab_stop) {
    TextBuffer& buffer = view.buffer();
    if (edit_refused(buffer))
        return;
    if (any_non_empty(view)) {
        erase_selection(view);
        finish_edits(view);
        return;
    }
    bool tab_mode = tab_stops_on(buffer, delete_to_tab_stop);
    // Looks one position past the caret, so the character about to go must be blank too; a caret
    // between the indentation and a word deletes plainly.
    for (const text_region& r : view.selection()->regions().regions)
        tab_mode = tab_mode && only_whitespace_before(view, std::min(r.b + 1, buffer.size()));
    // At least 1, as it divides the column below.
    const int32_t tab_size = std::max(buffer.settings.tab_size, 1);
    for (size_t i = view.selection()->regions().size(); i-- > 0;) {
        if (i >= view.selection()->regions().size())
            continue;
        const int64_t caret = view.selection()->regions()[i].b;
        const int64_t next = next_caret_position(view, caret);
        int64_t end = next;
        if (tab_mode && next == caret + 1) {
            int32_t row = 0;
            int32_t col = 0;
            buffer.row_col(caret, row, col);
            // Distance on to the next tab stop: with a tab size of 4, column 5 gives 3 and column
            // 4 gives 4. Fewer go when the run of spaces is shorter.
            const int64_t n = tab_size - col % tab_size;
            int64_t walk = caret;
            while (walk < buffer.size() && walk - caret < n && buffer.char_at(walk) == U' ')
                ++walk;
            if (walk != caret)
                end = walk;
        }
        erase_range(buffer, caret, end);
    }
    finish_edits(view);
}

// Only works out what a word deletion would remove; neither text nor selection changes. Non-empty
// regions are kept as they are.
region_set delete_word_regions(TextBufferView& view, bool forward, bool sub_words) {
    TextBuffer& buffer = view.buffer();
    boundary_flags base =
        forward ? boundary::word_end | boundary::punct_end | boundary::line_begin
                : boundary::word_begin | boundary::punct_begin | boundary::line_begin | boundary::line_end;
    if (sub_words)
        base |= forward ? boundary::sub_word_end : boundary::sub_word_begin;
    region_set out;
    const region_set& selection = view.selection()->regions();
    for (size_t i = selection.size(); i-- > 0;) {
        const text_region r = selection[i];
        if (r.a != r.b) {
            region_set_add(out, r);
            continue;
        }
        const int64_t c = r.b;
        boundary_flags mask = base;
        // Two blanks ahead make the run of blanks go alone. With the caret at 3, "foo  bar" (two
        // spaces) gives 3 to 5, while "foo bar" runs on to the word's end and gives 3 to 7.
        if (forward && typed_blank(buffer.char_at(c)) && typed_blank(buffer.char_at(c + 1)))
            mask = boundary::line_end | boundary::punct_begin | boundary::word_begin;
        if (!forward && c >= 2 && typed_blank(buffer.char_at(c - 1)) && typed_blank(buffer.char_at(c - 2)))
            mask = boundary::line_begin | boundary::punct_end | boundary::word_end;
        int64_t p = c;
        const int64_t size = buffer.size();
        // Moves before testing, so a boundary at the caret itself does not stop it. At either end
        // of the text p can step outside by one, which the clamp below undoes.
        do {
            p += forward ? 1 : -1;
        } while (p > 0 && p < size && (boundary_class(view, p) & mask) == 0);
        region_set_add(out, {c, std::clamp<int64_t>(p, 0, size), -1.0});
    }
    return out;
}

// Returns the number of characters inserted, without subtracting those erased; 0 when editing is
// refused.
int64_t insert_text_at_regions(TextBufferView& view, const region_set& regions, u32_range text) {
    TextBuffer& buffer = view.buffer();
    if (edit_refused(buffer))
        return 0;
    int64_t total = 0;
    // A copy, because regions may be the view's own selection, which the edits move. Going from
    // last to first keeps the copied positions valid.
    region_set work = region_set_copy(regions);
    for (size_t i = work.size(); i-- > 0;) {
        const text_region r = work[i];
        const int64_t n = buffer.insertCharacters(region_begin(r), text, false, true);
        // The old text now lies n further on: for region 2 to 5 and n = 3, it is 5 to 8.
        erase_range(buffer, region_begin(r) + n, region_end(r) + n);
        total += n;
    }
    show_regions(view, regions, show_flag::animate);
    return total;
}

void replace_region_text(TextBufferView& view, const text_region& region, u32_range text) {
    TextBuffer& buffer = view.buffer();
    if (edit_refused(buffer))
        return;
    const region_set& selection = view.selection()->regions();
    const size_t before = selection.size();
    // Stays at before when no selected region has the same ends; direction is ignored in the
    // comparison.
    size_t index = before;
    for (size_t i = 0; i < selection.size(); ++i)
        if (region_begin(selection[i]) == region_begin(region) &&
            region_end(selection[i]) == region_end(region))
            index = i;
    text_region target = region;
    const int64_t delta = buffer.replaceCharacters(target, text, false);
    // With a different number of regions the index could name another one, so the selection is
    // then left as the edit made it.
    if (index < before && view.selection()->regions().size() == before) {
        std::vector<text_region>& v = live_regions(view);
        // Selects the replacement, running forward: region 10 to 14 replaced by six characters has
        // a delta of 2 and becomes 10 to 16.
        v[index] = {region_begin(region), region_end(region) + delta, -1.0};
        buffer.stop_merging();
    }
}
