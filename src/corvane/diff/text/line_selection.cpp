// Line selection: the hunk's selection, the line captions, the menu renames and keeping the
// caret in view.
#include "corvane/diff/text/line_selection.h"

#include "core/memory/memory_arena.h"
#include "corvane/diff/file/file_diff_header.h"
#include "corvane/diff/hunk/hunk_container.h"
#include "corvane/diff/text/diff_text_panes.h"
#include "corvane/diff/text/line_maps.h"
#include "platform/menu/menu_item.h"
#include "render/text/unicode_font.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/view/text_buffer_view.h"
#include "ui/builders/menus/dropdown_button_control.h"
#include "ui/widgets/scroll/scroll_area_control.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

namespace {

// Turns a change of selection in a hunk's text into the hunk's selection, its captions and a
// scroll position. The callbacks built at the end start it: each locks its weak references, stores
// the pane's selected lines with take_line_selection, hands the same index set to
// apply_line_captions through the hunk's button header, and finishes with keep_caret_visible. Menu
// items are renamed later, when the dropdown fills its menu, from a copy of the set taken at the
// selection change.
void rename_items(menu_item_t& item, memory_arena& arena) {
    // The null test has to come before strcmp. Only an exact match is renamed, so a second pass
    // over the same item changes nothing.
    if (item.caption && std::strcmp(item.caption, "Revert Hunk") == 0)
        item.caption = arena.copy_c_str("Revert Lines");
    else if (item.caption && std::strcmp(item.caption, "Cherry Pick Hunk") == 0)
        item.caption = arena.copy_c_str("Cherry Pick Lines");
    // Children are visited whatever the parent's own caption is, so nested menus are reached too.
    for (menu_item_t& child : item.children)
        rename_items(child, arena);
}

} // namespace

index_set take_line_selection(diff_text_control& pane, diff_text_control* other_pane) {
    index_set selection = selected_lines(pane.view());
    // Without a handler the selection is not stored, but it is still returned for the captions.
    if (const std::shared_ptr<hunk_actions_handler>& actions = pane.hunk_actions())
        actions->selected_lines = selection;
    pane.invalidate();
    if (other_pane)
        other_pane->invalidate();
    return selection;
}

void apply_line_captions(button_control* primary, button_control* secondary, bool has_more_commands,
                         bool is_staged, const index_set& selection) {
    // An empty set stands for the whole hunk, so clearing the selection brings the hunk captions
    // back.
    const bool lines = !selection.empty();
    if (has_more_commands) {
        if (secondary)
            secondary->set_label(lines ? "Line History" : "Hunk History");
        // A null primary and one that is no dropdown both fail the cast and are left alone. The
        // lambda copies the selection because it runs after this call has returned; the next
        // selection change replaces it with a newer copy.
        if (auto* menu = dynamic_cast<dropdown_button_control*>(primary))
            menu->add_menu_items = [selection](menu_item_t& items, memory_arena& arena) {
                rename_hunk_menu_items(items, arena, selection);
            };
        // Keeps the stage and discard captions below from overwriting the ones of a commit's hunk.
        return;
    }
    if (primary)
        primary->set_label(is_staged ? (lines ? "Unstage Lines" : "Unstage Hunk")
                                     : (lines ? "Stage Lines" : "Stage Hunk"));
    if (secondary)
        secondary->set_label(lines ? "Discard Lines" : "Discard Hunk");
}

void rename_hunk_menu_items(menu_item_t& menu, memory_arena& arena, const index_set& selection) {
    if (!selection.empty())
        rename_items(menu, arena);
}

namespace {

// The carets (region ends) of the control's selection in window coordinates.
std::vector<vec2> carets_in_window(diff_text_control& text) {
    TextBufferView& view = text.view();
    const rect box = text.bounds_in_window();
    const vec2 origin = text.text_origin();
    std::vector<vec2> carets;
    // One caret for each region, so several cursors give several candidates to bring into view.
    for (const text_region& r : view.selection()->regions().regions) {
        const vec2 p = view.text_to_layout(r.b);
        carets.push_back({box.x0 + origin.x + p.x, box.y0 + origin.y + p.y});
    }
    return carets;
}

// The window bottom of a hunk box's header row, which the box keeps pinned below the file's
// header while the hunk scrolls past; none for other controls.
std::optional<double> pinned_hunk_header_bottom(control& c) {
    auto* box = dynamic_cast<hunk_container*>(&c);
    if (!box || !box->header())
        return std::nullopt;
    return box->header()->bounds_in_window().y1;
}

double caret_distance(vec2 a, vec2 b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

} // namespace

void keep_caret_visible(diff_text_control& text) {
    const double line = text.view().line_height();
    const double text_top = text.bounds_in_window().y0;
    bool own_area_seen = false;
    double bar_height = 0;
    // The bottom of a hunk header pinned over the control's top, passed on the way up.
    double covered_to = -std::numeric_limits<double>::infinity();
    for (control* a = text.parent(); a; a = a->parent()) {
        // A header counts when its bottom lies below the control's top, that is, when it overlaps
        // the text. Of several, the lowest bottom wins.
        if (const std::optional<double> header_bottom = pinned_hunk_header_bottom(*a))
            if (text_top < *header_bottom)
                covered_to = std::max(covered_to, *header_bottom);
        auto* area = dynamic_cast<scroll_area_control*>(a);
        if (!area)
            continue;
        if (!own_area_seen) {
            own_area_seen = true;
            bar_height = area->horizontal_bar_height();
            continue;
        }
        // The band is the part of the viewport where a line can be read. A viewport from 0 to 600
        // with a bar of 15 and a header bottom at 40 gives a band from 40 to 585.
        rect band = area->viewport().bounds_in_window();
        band.y1 -= bar_height;
        band.y0 = std::max(band.y0, covered_to);
        // Read anew for each area, since scrolling an inner one may have moved the text within the
        // window.
        const std::vector<vec2> carets = carets_in_window(text);
        if (carets.empty())
            return;
        // One caret whose whole line fits in the band is enough, however many the selection has.
        for (const vec2& c : carets)
            if (c.y >= band.y0 && c.y + line <= band.y1)
                return;
        // The list is not empty here and a finite distance is below infinity, so the loop sets
        // this pointer before it is used.
        const vec2* nearest = nullptr;
        double nearest_distance = std::numeric_limits<double>::infinity();
        for (const vec2& c : carets) {
            // Distance to the nearer of the band's top left and bottom right corners, so the caret
            // that needs little scrolling tends to be picked.
            const double d =
                std::min(caret_distance(c, {band.x0, band.y0}), caret_distance(c, {band.x1, band.y1}));
            if (d < nearest_distance) {
                nearest_distance = d;
                nearest = &c;
            }
        }
        // The offset is the bare overshoot: with a band from 40 to 585 and a line height of 20, a
        // caret at 570 ends at 590 and scrolls by 5, while one at 30 scrolls by -10.
        if (nearest->y < band.y0)
            area->scroll_by({0, nearest->y - band.y0}, false, true);
        else if (nearest->y + line > band.y1)
            area->scroll_by({0, nearest->y + line - band.y1}, false, true);
    }
}

file_diff_header_control* hunk_button_header(control& hunk_box, bool side_by_side) {
    auto* box = dynamic_cast<hunk_container*>(&hunk_box);
    // Each step passes a null on, and the closing cast turns a control of another type into null
    // as well, so callers need a single test.
    control* row = box ? box->header() : nullptr;
    control* header = row ? row->first_child() : nullptr;
    if (side_by_side && header)
        header = header->next_sibling();
    return dynamic_cast<file_diff_header_control*>(header);
}

namespace {

void update_header_captions(control& hunk_box, bool side_by_side, bool has_more_commands, bool is_staged,
                            const index_set& selection) {
    if (file_diff_header_control* header = hunk_button_header(hunk_box, side_by_side))
        apply_line_captions(dynamic_cast<button_control*>(header->right_action()),
                            dynamic_cast<button_control*>(header->second_right_action()), has_more_commands,
                            is_staged, selection);
}

// One side-by-side pane's selection change.
void update_selection(const weak_ref<side_by_side_diff_text_control>& this_pane,
                      const weak_ref<side_by_side_diff_text_control>& other_pane,
                      const weak_ref<control>& hunk_box, bool is_staged) {
    // Holding the locked pointer keeps the pane alive to the end of the function.
    const SP<side_by_side_diff_text_control> pane = this_pane.lock();
    if (!pane)
        return;
    const SP<side_by_side_diff_text_control> other = other_pane.lock();
    const SP<control> box = hunk_box.lock();
    if (other && box) {
        const index_set selection = take_line_selection(*pane, other.get());
        update_header_captions(*box, true, pane->has_more_commands(), is_staged, selection);
    }
    keep_caret_visible(*pane);
}

} // namespace

std::function<void()> inline_selection_callback(inline_diff_text_control& text, control& hunk_box) {
    return [text_ref = weak_ref<inline_diff_text_control>(&text), box_ref = weak_ref<control>(&hunk_box)] {
        const SP<inline_diff_text_control> pane = text_ref.lock();
        if (!pane)
            return;
        const index_set selection = take_line_selection(*pane, nullptr);
        if (pane->parent())
            if (const SP<control> box = box_ref.lock())
                update_header_captions(*box, false, pane->has_more_commands(), pane->is_staged(), selection);
        keep_caret_visible(*pane);
    };
}

std::pair<std::function<void()>, std::function<void()>>
generate_selection_callbacks(side_by_side_diff_text_control& left, side_by_side_diff_text_control& right,
                             control& hunk_box, bool is_staged) {
    const weak_ref<side_by_side_diff_text_control> left_ref(&left);
    const weak_ref<side_by_side_diff_text_control> right_ref(&right);
    const weak_ref<control> box_ref(&hunk_box);
    // The callbacks differ in which pane comes first, the one whose selection changed. is_staged
    // is fixed when they are made, while the inline callback asks its pane at each change.
    return {[=] { update_selection(left_ref, right_ref, box_ref, is_staged); },
            [=] { update_selection(right_ref, left_ref, box_ref, is_staged); }};
}
