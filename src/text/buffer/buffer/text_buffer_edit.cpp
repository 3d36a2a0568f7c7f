// The three primitive edits and how every stored position follows them.
#include "core/concurrency/thread.h"
#include "text/buffer/buffer/tab_expansion.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/regions/region_ops.h"

#include <algorithm>
#include <functional>

namespace {

// Rewrites the region as (begin, end) clamped into the text.
void normalise(text_region& region, int64_t size) {
    // A region beginning past the end comes out reversed: {12, 10} in a text of 7 becomes {10, 7}.
    // Callers therefore compare a with b afterwards.
    const int64_t begin = std::max<int64_t>(0, std::min(region.a, region.b));
    const int64_t end = std::min(size, std::max(region.a, region.b));
    region = {begin, end, -1.0};
}

// One region through the region-set rules.
void adjust_region_insert(text_region& region, int64_t pos, int64_t length, bool stay) {
    region_set one;
    region_set_push_back(one, region);
    region_set_adjust_insert(one, pos, length, stay, true);
    region = one.regions[0];
}
void adjust_region_erase(text_region& region, text_region erased) {
    region_set one;
    region_set_push_back(one, region);
    region_set_adjust_erase(one, erased, true);
    region = one.regions[0];
}

// Typing into a field's source makes the field longer rather than pushing it aside.
void grow_source(text_region& source, int64_t pos, int64_t delta) {
    const int64_t begin = region_begin(source);
    const int64_t end = region_end(source);
    // The larger end is picked before anything moves, so a reversed source grows at a. With source
    // {2, 5} and 3 characters, position 1 gives {5, 8}, position 5 gives {2, 8} and position 6
    // changes nothing.
    int64_t& end_ref = source.a > source.b ? source.a : source.b;
    if (pos < begin) {
        source.a += delta;
        source.b += delta;
    } else if (pos <= end) {
        end_ref += delta;
    }
    source.xpos = -1.0;
}

} // namespace

// The starting column matters only with tab stops, so the row and column lookup is skipped without
// them.
std::u32string TextBuffer::expand_tabs_at(int64_t pos, u32_range characters) {
    int64_t column = 0;
    if (settings.use_tab_stops) {
        int32_t row = 0;
        int32_t col = 0;
        row_col(pos, row, col);
        column = col;
    }
    return expand_tabs(characters, column, settings.tab_size, settings.use_tab_stops);
}

// Returns the number of characters inserted, counted after tab expansion, or 0 when the edit is
// refused. literal keeps tabs as they are; carets_follow false tells the selections to stay.
int64_t TextBuffer::insertCharacters(int64_t pos, u32_range characters, bool literal, bool carets_follow) {
    assert_main_thread();
    if (read_only || reloading || pos < 0 || pos > size() || characters.empty())
        return 0;
    begin_edit("insertCharacters");
    std::u32string text(characters.begin, characters.end);
    if (!literal && settings.translate_tabs_to_spaces)
        text = expand_tabs_at(pos, characters);
    const int64_t n = int64_t(text.size());
    // Mirrors are checked before the shift, while their regions and pos still refer to the same
    // text.
    check_mirrors({pos, pos, -1.0});
    shift_positions(pos, n, carets_follow);
    const bool tracking = tracking_active();
    // The neighbours, like the figures in the change record, must be read before the storage takes
    // the new text.
    const char32_t before = tracking ? char_at(pos - 1) : 0;
    const char32_t after = tracking ? char_at(pos) : 0;
    if (wants_change_records())
        record_change(pos, pos, u32_range(), u32_range(text));
    storage_->insert(pos, u32_range(text), *edit_batch_);
    if (tracking)
        tracker_.on_insert(pos, text, before, after);
    append_edit(pos, pos + n, u32_range());
    end_edit();
    ++change_count;
    return n;
}

int64_t TextBuffer::insert_at_each(const std::vector<int64_t>& positions, u32_range characters) {
    assert_main_thread();
    // The single pass needs strictly rising positions inside the text, no mirrors, no tabs to
    // expand and selections that all accept a joint move. Checking the first and last position
    // against the text is enough, because the rising order bounds those between.
    const bool batched =
        !read_only && !reloading && !characters.empty() && !updating_mirrors_ && mirrors_.empty() &&
        !positions.empty() && positions.front() >= 0 && positions.back() <= size() &&
        std::adjacent_find(positions.begin(), positions.end(), std::greater_equal<>()) == positions.end() &&
        !(settings.translate_tabs_to_spaces &&
          std::find(characters.begin, characters.end, U'\t') != characters.end) &&
        std::all_of(selections_.begin(), selections_.end(),
                    [](TextBufferSelection* s) { return s->follows_inserts_at_once(); });
    int64_t inserted = 0;
    if (!batched) {
        // Last first, so the positions still to come stay valid: with {2, 5} the insertion at 5
        // leaves 2 where it was.
        for (size_t i = positions.size(); i-- > 0;)
            inserted += insertCharacters(positions[i], characters, false, true);
        return inserted;
    }
    // The primitive insertions one by one, last first, except that the stored positions move once
    // for all of them: each insertion lies before the ones made already, so it sees the text as it
    // was, and the same holds for every stored position. What the change listeners and the tracker
    // learn of an insertion depends only on the text before it, so they learn it all first, in the
    // same order, and the storage then makes the insertions in one pass.
    begin_edit("insertCharacters");
    const int64_t n = int64_t(characters.size());
    const bool tracking = tracking_active();
    for (size_t i = positions.size(); i-- > 0;) {
        const int64_t pos = positions[i];
        if (wants_change_records())
            record_change(pos, pos, u32_range(), characters);
        if (tracking)
            tracker_.on_insert(pos, std::u32string(characters.begin, characters.end), char_at(pos - 1),
                               char_at(pos));
        ++change_count;
        inserted += n;
    }
    storage_->insert_at_each(positions, characters, *edit_batch_);
    if (current_group_)
        current_group_->record_insertions(positions, n);
    for (TextBufferSelection* selection : selections_)
        selection->adjust_for_inserts(positions, n);
    for (auto& [key, regions] : keyed_regions_)
        region_set_adjust_inserts(regions, positions, n, true, true);
    end_edit();
    return inserted;
}

// Unless the edit is refused, the caller's region is rewritten as ordered and clamped, even when
// nothing is left to erase.
void TextBuffer::eraseCharacters(text_region& region) {
    assert_main_thread();
    if (read_only || reloading)
        return;
    normalise(region, size());
    // Empty, or beginning past the end of the text: nothing to erase.
    if (region.a >= region.b)
        return;
    begin_edit("eraseCharacters");
    // Read before the storage erases it: the tracker, the change record and the undo edit all take
    // the old text.
    std::u32string erased = storage_->text(region.a, region.b);
    if (tracking_active())
        tracker_.on_erase(region.a, int64_t(erased.size()), erased);
    if (wants_change_records())
        record_change(region.a, region.b, u32_range(erased), u32_range());
    append_edit(region.a, region.a, u32_range(erased));
    check_mirrors(region);
    shift_positions(region.a, region.a - region.b, true);
    storage_->erase(region, *edit_batch_);
    end_edit();
    ++change_count;
}

// Returns the change in length, not the count inserted: replacing 5 characters with 2 gives -3. A
// result of 0 can mean a refusal or a replacement of equal length.
int64_t TextBuffer::replaceCharacters(text_region& region, u32_range characters, bool literal) {
    assert_main_thread();
    if (read_only || reloading)
        return 0;
    normalise(region, size());
    if (region.a > region.b || (region.a == region.b && characters.empty()))
        return 0;
    const int64_t begin = region.a;
    std::u32string text(characters.begin, characters.end);
    if (!literal && settings.translate_tabs_to_spaces)
        text = expand_tabs_at(begin, characters);
    begin_edit("replaceCharacters");
    std::u32string old = storage_->text(region.a, region.b);
    const int64_t delta = int64_t(text.size()) - int64_t(old.size());
    if (tracking_active()) {
        const char32_t before = char_at(begin - 1);
        const char32_t after = char_at(region.b);
        if (!old.empty())
            tracker_.on_erase(begin, int64_t(old.size()), old);
        if (!text.empty())
            tracker_.on_insert(begin, text, before, after);
    }
    if (wants_change_records())
        record_change(begin, region.b, u32_range(old), u32_range(text));
    append_edit(begin, begin + int64_t(text.size()), u32_range(old));
    check_mirrors({begin, begin, -1.0});
    // Stored positions move by the difference in length alone. At 10, replacing 5 characters with
    // 2 counts as erasing 10 to 13, and a longer text counts as inserting the extra characters at
    // 10.
    shift_positions(begin, delta, true);
    storage_->replace(region, u32_range(text), *edit_batch_);
    end_edit();
    ++change_count;
    return delta;
}

// An undo edit holds the range the new text occupies and the characters that stood there before.
// An insertion has no old characters, an erasure has an empty range, and a replacement can have
// both.
void TextBuffer::append_edit(int64_t begin, int64_t end, u32_range characters) {
    if (current_group_)
        current_group_->edits.push_back(undo_edit{begin, end, packed_text(characters)});
}

void TextBuffer::check_mirrors(text_region edited) {
    if (updating_mirrors_)
        return;
    const int64_t begin = region_begin(edited);
    const int64_t end = region_end(edited);
    for (size_t i = 0; i < mirrors_.size();) {
        // Both comparisons below are strict, so a mirror {10, 14} survives an insertion at 10 or
        // 14 and is removed by one at 12.
        snippet_mirror& m = mirrors_[i];
        // Editing the copy by hand ends the mirror; an insertion strictly inside it counts.
        if (begin < region_end(m.mirror) && region_begin(m.mirror) < end) {
            mirrors_.erase(mirrors_.begin() + std::ptrdiff_t(i));
            continue;
        }
        // This merely marks the mirror; the rewriting waits until the outermost edit closes.
        if (region_touches(edited, m.source))
            m.dirty = true;
        ++i;
    }
}

// A positive delta is an insertion at pos, a negative one an erasure of -delta characters
// beginning there: pos 10 and delta -3 cover 10 to 13.
void TextBuffer::shift_positions(int64_t pos, int64_t delta, bool carets_follow) {
    if (delta == 0)
        return;
    // While mirrors are being rewritten the selections are told to stay, whatever carets_follow
    // says.
    const bool stay = updating_mirrors_ || !carets_follow;
    for (TextBufferSelection* selection : selections_)
        selection->adjust_for_edit(pos, delta, stay);
    const text_region erased{pos, pos - delta, -1.0};
    for (auto& [key, regions] : keyed_regions_) {
        if (delta < 0)
            region_set_adjust_erase(regions, erased, true);
        else
            region_set_adjust_insert(regions, pos, delta, true, true);
    }
    shift_mirrors(pos, delta);
}

void TextBuffer::shift_mirrors(int64_t pos, int64_t delta) {
    const text_region erased{pos, pos - delta, -1.0};
    for (snippet_mirror& m : mirrors_) {
        if (delta < 0) {
            adjust_region_erase(m.source, erased);
            adjust_region_erase(m.mirror, erased);
            continue;
        }
        // The copied text follows the ordinary insertion rule here; grow_source would lengthen a
        // source that the copy happens to touch.
        if (updating_mirrors_) {
            adjust_region_insert(m.source, pos, delta, false);
            adjust_region_insert(m.mirror, pos, delta, false);
            continue;
        }
        grow_source(m.source, pos, delta);
        // An empty mirror directly before its source would be pushed along by typing at their
        // shared point. With both at {5, 5}, one typed character makes the source {5, 6} and
        // leaves the mirror at {5, 5}.
        const bool held = m.mirror.a == m.mirror.b && m.mirror.a == pos && m.mirror_before_source;
        if (!held)
            adjust_region_insert(m.mirror, pos, delta, false);
    }
}
