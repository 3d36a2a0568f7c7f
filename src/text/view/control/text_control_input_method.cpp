// The text control as an input method's client: compositions typed in place (one undo step when
// committed, no trace when cancelled), marked text, positions for the candidate window, and the
// provisional input messages that keep or undo tentative edits as a whole.
#include <algorithm>
#include <utility>

#include "core/text/unicode.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/regions/region_set.h"
#include "text/buffer/selection/region_keys.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/view/control/skyline_text_control.h"
#include "ui/resources/settings/settings.h"

namespace {

// How the marked text of set_marked_text is drawn.
constexpr int32_t marked_text_flags = 96;

// The key is looked up once and shared by every marked-text method, so they all find the same
// entry in the view's keyed regions.
const atom* marked_key() {
    static const atom* key = region_key("input_client");
    return key;
}

// A region may run backwards, with its b before its a, while a range handed out always has begin
// first: {7, 3} becomes {3, 7}.
px_text_range range_of(const text_region& r) {
    return {std::min(r.a, r.b), std::max(r.a, r.b)};
}

// Uses find, not the index operator, so asking for marked text never creates an entry. The pointer
// leads into the map and must not be used after erase_marked.
region_entry* marked_entry(TextBufferView& view) {
    keyed_region_map& keyed = view.selection()->keyed_regions();
    auto found = keyed.find(marked_key());
    return found == keyed.end() ? nullptr : &found->second;
}

void erase_marked(TextBufferView& view) {
    view.selection()->keyed_regions().erase(marked_key());
}

} // namespace

// Refuses when the buffer is read-only or the view is in command mode, and then no provisional
// edits are open. After a true result, the commit or cancel overload taking a message must close
// them.
bool skyline_text_control::begin_composition(control_message&) {
    TextBuffer& buffer = view_->buffer();
    bool command_mode = false;
    if (const settings* values = view_->attached_settings().get())
        values->get_bool("command_mode", command_mode);
    if (buffer.read_only || command_mode)
        return false;
    buffer.begin_provisional_edits();
    return true;
}

bool skyline_text_control::commit_composition(control_message&) {
    view_->buffer().commit_provisional_edits();
    return true;
}

bool skyline_text_control::cancel_composition(control_message&) {
    view_->buffer().revert_provisional_edits(view_.get());
    return true;
}

bool skyline_text_control::has_marked_text() {
    return marked_entry(*view_) != nullptr;
}

px_text_range skyline_text_control::marked_range() {
    const region_entry* entry = marked_entry(*view_);
    // Without marked text the result is a default range; with several marked regions only the last
    // is reported.
    if (!entry || entry->regions.empty())
        return {};
    return range_of(entry->regions.regions.back());
}

// Removes the marked text from the buffer as well as the mark: the marked regions become the
// selection, and each one that is not empty is erased.
void skyline_text_control::unmark_text() {
    const region_entry* entry = marked_entry(*view_);
    if (!entry)
        return;
    // A copy is taken because the entry belongs to the selection that the following edits work on.
    const region_set marked = region_set_copy(entry->regions);
    TextBuffer& buffer = view_->buffer();
    buffer.begin_edit("");
    region_set_elements(view_->selection()->regions()) = marked.regions;
    // Going from the last region to the first keeps the positions still to be erased valid. The
    // size is read again on each turn, since an erase may leave fewer regions than before.
    for (size_t i = view_->selection()->regions().size(); i-- > 0;) {
        if (i >= view_->selection()->regions().size())
            continue;
        text_region r = view_->selection()->regions()[i];
        if (r.a != r.b)
            buffer.eraseCharacters(r);
    }
    erase_marked(*view_);
    buffer.end_edit(view_.get(), false, false);
}

px_text_range skyline_text_control::selected_range() {
    const region_set& regions = view_->selection()->regions();
    if (regions.empty())
        return {};
    const text_region& last = regions.regions.back();
    // A selection of carets only counts as empty.
    bool any = false;
    for (const text_region& r : regions.regions)
        any = any || r.a != r.b;
    // If at least one region is not empty, the last region is returned even when it is itself a
    // caret: {2, 5} and {9, 9} give {9, 9}.
    if (!any)
        return {};
    return range_of(last);
}

// Unlike selected_range, this reports carets too, each as a range whose two ends are equal.
std::vector<px_text_range> skyline_text_control::selected_ranges() {
    std::vector<px_text_range> out;
    for (const text_region& r : view_->selection()->regions().regions)
        out.push_back(range_of(r));
    return out;
}

void skyline_text_control::set_selected_ranges(const std::vector<px_text_range>& ranges) {
    std::vector<text_region> regions;
    const int64_t size = view_->buffer().size();
    for (const px_text_range& r : ranges) {
        // Ranges must ascend with a gap between them. The first one that touches or overlaps its
        // predecessor, or leaves the buffer, ends the list, and those before it are kept: {1, 3},
        // {3, 5}, {7, 8} selects only {1, 3}.
        if (!regions.empty() && r.begin <= regions.back().b)
            break;
        if (r.begin < 0 || r.end < r.begin || r.end > size)
            break;
        regions.push_back({r.begin, r.end, -1.0});
    }
    TextBuffer& buffer = view_->buffer();
    buffer.begin_edit("");
    region_set_elements(view_->selection()->regions()) = std::move(regions);
    buffer.end_edit(view_.get(), false, false);
}

void skyline_text_control::begin_composition() {
    TextBuffer& buffer = view_->buffer();
    // The undo groups are marked before any provisional edit exists, so that commit_composition
    // can glue what follows into one step; cancel_composition takes the mark away again.
    buffer.mark_undo_groups_for_gluing();
    buffer.begin_provisional_edits();
    composing_ = true;
}

void skyline_text_control::commit_composition() {
    composing_ = false;
    TextBuffer& buffer = view_->buffer();
    buffer.commit_provisional_edits();
    // Gluing comes after the commit, once the provisional edits have been accepted.
    buffer.glue_marked_undo_groups();
}

void skyline_text_control::cancel_composition() {
    composing_ = false;
    TextBuffer& buffer = view_->buffer();
    // The flag is up only while the revert runs. The earlier value is put back instead of false,
    // so a call made inside another own edit does not lower it too soon.
    const bool was = std::exchange(own_composition_edit_, true);
    buffer.revert_provisional_edits(view_.get());
    own_composition_edit_ = was;
    buffer.unmark_undo_groups_for_gluing();
}

void skyline_text_control::insert_text(std::string_view utf8, px_text_range range) {
    // Ranges count code points, so the text is converted first: a character of two UTF-8 bytes
    // takes up one position.
    const std::u32string text = utf8_to_utf32(substring(utf8.data(), utf8.size()));
    TextBuffer& buffer = view_->buffer();
    buffer.begin_edit("");
    text_region region{range.begin, range.end, -1.0};
    buffer.replaceCharacters(region, u32_range(text), false);
    buffer.end_edit(view_.get(), false, false);
}

// Takes ranges in ascending order, in positions from before the call, and rewrites them to cover
// the new text. For "ab" over {2, 3} and {5, 5}, the first becomes {2, 4} and shifts the rest by
// 1; the second starts as {6, 6} and becomes {6, 8}.
void skyline_text_control::replace_ranges(const std::u32string& text, std::vector<px_text_range>& ranges) {
    const bool was = std::exchange(own_composition_edit_, true);
    TextBuffer& buffer = view_->buffer();
    buffer.begin_edit("");
    int64_t shift = 0;
    for (px_text_range& r : ranges) {
        r.begin += shift;
        r.end += shift;
        text_region region{r.begin, r.end, -1.0};
        if (!buffer.read_only && !buffer.reloading) {
            if (r.begin == r.end)
                buffer.insertCharacters(r.begin, u32_range(text), false, true);
            else
                buffer.replaceCharacters(region, u32_range(text), false);
        }
        const int64_t new_end = r.begin + int64_t(text.size());
        shift += new_end - r.end;
        r.end = new_end;
    }
    buffer.end_edit(view_.get(), false, false);
    own_composition_edit_ = was;
}

void skyline_text_control::set_marked_text(std::string_view utf8, px_text_range selected) {
    const std::u32string text = utf8_to_utf32(substring(utf8.data(), utf8.size()));
    TextBuffer& buffer = view_->buffer();
    TextBufferSelection& selection = *view_->selection();
    buffer.begin_edit("");
    // When a composition is already under way, its marked regions become the selection, so the new
    // text replaces the previous one instead of landing beside it.
    if (const region_entry* entry = marked_entry(*view_))
        region_set_elements(selection.regions()) = entry->regions.regions;
    // Works backwards for the same reason as unmark_text: changing a later region does not move
    // the ones before it.
    for (size_t i = selection.regions().size(); i-- > 0;) {
        if (i >= selection.regions().size())
            continue;
        text_region r{std::min(selection.regions()[i].a, selection.regions()[i].b),
                      std::max(selection.regions()[i].a, selection.regions()[i].b), -1.0};
        if (r.a == r.b)
            buffer.insertCharacters(r.a, u32_range(text), false, false);
        else
            buffer.replaceCharacters(r, u32_range(text), false);
    }
    // The regions now lie over the new text: they become the marked text.
    std::vector<text_region> over;
    // The end is worked out from the length of the new text and not taken from the region, so it
    // does not matter where the edit left the caret.
    for (const text_region& r : selection.regions().regions) {
        const int64_t start = std::min(r.a, r.b);
        over.push_back({start, start + int64_t(text.size()), -1.0});
    }
    region_entry& marked = selection.keyed_regions()[marked_key()];
    marked.regions = region_set_from_vector(over);
    marked.scope = region_key("");
    marked.flags = marked_text_flags;
    std::vector<text_region> inside;
    // The selected range counts from the start of the marked text: with a mark starting at 10, {1,
    // 3} selects {11, 13} in the buffer.
    for (const text_region& r : over)
        inside.push_back({r.a + selected.begin, r.a + selected.end, -1.0});
    region_set_elements(selection.regions()) = std::move(inside);
    // Empty text leaves nothing to mark, so the entry made above is removed and has_marked_text
    // turns false.
    if (text.empty())
        erase_marked(*view_);
    buffer.end_edit(view_.get(), false, false);
}

std::string skyline_text_control::text_in_range(px_text_range range) {
    const int64_t size = view_->buffer().size();
    const int64_t begin = std::clamp<int64_t>(range.begin, 0, size);
    // The end is clamped against the clamped begin, so a reversed range gives empty text: {8, 3}
    // in a buffer of 10 becomes {8, 8}.
    const int64_t end = std::clamp<int64_t>(range.end, begin, size);
    const std::u32string text = view_->buffer().substr({begin, end, -1.0});
    return utf32_to_utf8(u32_range(text));
}

vec2 skyline_text_control::point_for_position(int64_t position) {
    const vec2 layout = view_->text_to_layout(position);
    // Layout positions are scaled by the zoom and window positions are not, hence the division:
    // layout 100 at zoom 2 is 50 in the window. A zoom of zero or less counts as 1.
    const double zoom = view_->zoom > 0 ? view_->zoom : 1.0;
    const rect origin = bounds_in_window();
    return {layout.x / zoom + origin.x0 + text_origin().x, layout.y / zoom + origin.y0};
}

int64_t skyline_text_control::position_at_point(vec2 window_point) {
    const rect origin = bounds_in_window();
    return view_->window_to_text({window_point.x - origin.x0 - text_origin().x, window_point.y - origin.y0});
}

// The rectangle has no width: it is a caret's line, one line height tall, starting at the
// position.
rect skyline_text_control::rect_for_position(int64_t position) {
    const vec2 p = point_for_position(position);
    return {p.x, p.y, p.x, p.y + line_height()};
}

std::pair<std::string, double> skyline_text_control::font() {
    const auto [face, size] = view_->font_settings();
    return {face, double(size)};
}

double skyline_text_control::line_height() {
    return view_->line_height();
}
