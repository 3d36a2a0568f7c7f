// Walking bookmarks, misspellings and changes; reverting changes and hunks.
#include "text/buffer/commands/region_jumps.h"

#include "text/buffer/buffer/edit_scope.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/regions/region_ops.h"
#include "text/buffer/selection/region_entry.h"
#include "text/buffer/selection/region_keys.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/buffer/view/view_lines.h"
#include "text/buffer/view/view_scrolling.h"

#include <algorithm>

namespace {

// Bookmarks are saved with the view state and drawn as a gutter icon only.
constexpr int32_t bookmark_flags = region_entry::saved_flag | 0x80;
// Centre the region and animate the scroll.
constexpr uint32_t show_centred = 5;

// Finds the marked places of a view and moves the selection through them. Bookmarks live in a
// keyed region set inside the view's selection object, while misspellings and changes are listed
// afresh from the buffer on each jump. Every jump picks a target relative to the last selection
// anchor and ends in select_and_show_region. Reverting asks the change tracker for records of the
// reference text and writes them back from the last to the first.
std::vector<text_region>& bookmark_regions(TextBufferView& view, const std::string& name) {
    return bookmark_entry(view, name).regions.regions;
}

} // namespace

void select_and_show_region(TextBufferView& view, const text_region& region) {
    view.selection()->regions() = region_set_from_region(region);
    view.buffer().stop_merging();
    show_region(view, region, show_centred);
}

// Takes the first hit in list order, so the nearest one is found only if the list is in text
// order. With starts 10, 40 and 70, an anchor at 40 leads to 70, and an anchor at 70 wraps round
// to 10.
void jump_to_next_region(TextBufferView& view, const std::vector<text_region>& list) {
    if (list.empty())
        return;
    const int64_t anchor = last_selection_anchor(view);
    auto found = std::find_if(list.begin(), list.end(),
                              [&](const text_region& r) { return region_begin(r) > anchor; });
    select_and_show_region(view, found == list.end() ? list.front() : *found);
}

void jump_to_previous_region(TextBufferView& view, const std::vector<text_region>& list) {
    if (list.empty())
        return;
    const int64_t anchor = last_selection_anchor(view);
    // Both ends must lie strictly before the anchor, so the region the anchor is in or touches is
    // passed over: with 10-15 and 40-45 and the anchor at 45, the target is 10-15.
    auto found = std::find_if(list.rbegin(), list.rend(),
                              [&](const text_region& r) { return r.a < anchor && r.b < anchor; });
    select_and_show_region(view, found == list.rend() ? list.back() : *found);
}

region_entry& bookmark_entry(TextBufferView& view, const std::string& name) {
    return view.selection()->keyed_regions()[region_key(name)];
}

void toggle_bookmark(TextBufferView& view, const std::string& name) {
    region_entry& entry = bookmark_entry(view, name);
    entry.scope = region_key(name);
    entry.icon = region_key("bookmark");
    entry.flags = bookmark_flags;
    const std::vector<text_region> selection = view.selection()->regions().regions;
    for (const text_region& s : selection) {
        std::vector<text_region>& marks = entry.regions.regions;
        const auto before = marks.size();
        // A selected region removes every mark it meets and is added only when it met none. With
        // marks 10-15 and 20-25, a selection of 12-22 removes both and adds nothing.
        std::erase_if(marks, [&](const text_region& b) { return region_intersects_or_adjoins_empty(b, s); });
        if (marks.size() == before)
            region_set_add(entry.regions, s);
        // Raised whether marks were added or removed; the erase above works on the vector
        // directly, not through the set's functions.
        ++entry.regions.counter;
    }
}

void next_bookmark(TextBufferView& view, const std::string& name) {
    // A copy, since the bookmarks are kept in the same selection object that the jump changes.
    const std::vector<text_region> list = bookmark_regions(view, name);
    jump_to_next_region(view, list);
}

void prev_bookmark(TextBufferView& view, const std::string& name) {
    const std::vector<text_region> list = bookmark_regions(view, name);
    jump_to_previous_region(view, list);
}

void select_all_bookmarks(TextBufferView& view, const std::string& name) {
    const region_set marks = region_set_copy(bookmark_entry(view, name).regions);
    if (marks.empty())
        return;
    // The jump has to come first: it scrolls to the next mark but leaves that one region as the
    // whole selection, which the next line then replaces with all the marks.
    jump_to_next_region(view, marks.regions);
    view.selection()->regions() = region_set_copy(marks);
}

void clear_bookmarks(TextBufferView& view, const std::string& name) {
    region_set& marks = bookmark_entry(view, name).regions;
    marks.regions.clear();
    ++marks.counter;
}

// Looks the name up instead of going through bookmark_entry, so that asking for a count does not
// create an entry for an unused name.
size_t bookmark_count(TextBufferView& view, const std::string& name) {
    auto& map = view.selection()->keyed_regions();
    auto found = map.find(region_key(name));
    return found == map.end() ? 0 : found->second.regions.size();
}

void select_bookmark(TextBufferView& view, const std::string& name, int64_t index) {
    // The index is checked before the list is read; a negative or too large one leaves the
    // selection as it is.
    if (index < 0 || size_t(index) >= bookmark_count(view, name))
        return;
    const text_region target = bookmark_regions(view, name)[size_t(index)];
    select_and_show_region(view, target);
}

std::string bookmark_caption(TextBufferView& view, const std::string& name, int64_t index) {
    if (index < 0 || size_t(index) >= bookmark_count(view, name))
        return {};
    const text_region& r = bookmark_regions(view, name)[size_t(index)];
    int32_t row = 0;
    int32_t column = 0;
    view.buffer().row_col(region_begin(r), row, column);
    return "Line " + std::to_string(row + 1);
}

bool has_misspellings(TextBuffer& buffer) {
    return buffer.misspelling_count() != 0;
}

void next_misspelling(TextBufferView& view) {
    // The scope lasts until the function returns, so both the listing and the jump run inside it.
    const edit_scope scope("next_misspelling", SP<TextBuffer>(&view.buffer()), false, false);
    std::vector<text_region> list;
    view.buffer().misspelled_regions(list);
    jump_to_next_region(view, list);
}

void prev_misspelling(TextBufferView& view) {
    const edit_scope scope("prev_misspelling", SP<TextBuffer>(&view.buffer()), false, false);
    std::vector<text_region> list;
    view.buffer().misspelled_regions(list);
    jump_to_previous_region(view, list);
}

bool has_modifications(TextBuffer& buffer) {
    // Without a reference there is nothing to go back to: reverting would erase the text.
    return buffer.tracking_active() && buffer.tracker().has_modifications(buffer.size());
}

std::vector<text_region> modification_regions(TextBuffer& buffer) {
    std::vector<text_region> out;
    buffer.for_each_modification([&](text_region r) { out.push_back(r); });
    return out;
}

void next_modification(TextBufferView& view) {
    jump_to_next_region(view, modification_regions(view.buffer()));
}

void prev_modification(TextBufferView& view) {
    jump_to_previous_region(view, modification_regions(view.buffer()));
}

void revert_modifications(TextBuffer& buffer, const region_set& regions) {
    if (!has_modifications(buffer))
        return;
    // All records are taken before the first replacement, so their regions refer to the same,
    // still unchanged text.
    const std::vector<revert_record> records = buffer.tracker().revert_records(regions.regions);
    // Going backwards keeps the earlier regions valid. With records for 10-12 and 30-35, replacing
    // 30-35 first leaves 10-12 where it is; the other way round, putting five characters over
    // 10-12 would move the second place to 33-38.
    for (auto record = records.rbegin(); record != records.rend(); ++record) {
        text_region target = record->region;
        buffer.replaceCharacters(target, u32_range(record->text), true);
    }
}

void revert_hunks(TextBuffer& buffer, const region_set& regions) {
    region_set hunks;
    // Every hunk is looked up before anything is reverted, as the first replacement could shift
    // the regions still to be widened.
    for (const text_region& r : regions.regions)
        region_set_add(hunks, buffer.modified_region(r));
    revert_modifications(buffer, hunks);
}
