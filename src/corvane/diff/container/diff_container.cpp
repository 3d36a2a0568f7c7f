// Reconciling the diff container, building its hunk boxes as the view reaches them, and keeping its
// scroll anchor.
#include "corvane/diff/container/diff_container.h"

#include "corvane/diff/container/hunk_placeholder.h"
#include "corvane/diff/container/render_hunks.h"
#include "corvane/diff/hunk/hunk_container.h"
#include "corvane/diff/text/diff_text_control.h"
#include "text/buffer/view/text_buffer_view.h"
#include "ui/builders/containers/scroll_lookup.h"
#include "ui/controls/tree/focus.h"
#include "ui/widgets/scroll/scroll_area_control.h"
#include "ui/widgets/scroll/scroll_target.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

// Keeps a column of hunk boxes in step with a diff while building real boxes only where they are
// needed. The builder's update compares key, diff, revision and style with what the control shows
// and, on a difference, has it replace its children by a few boxes and placeholders for the rest.
// Layout, focus and anchor restoring later turn placeholders into boxes through hunk_box, using
// the factory stored by the last update. A switch of the entire-file view has two halves:
// set_entire_file must measure the old boxes before rebuild_hunks removes them, and restore_anchor
// scrolls after the new ones exist.
size_t diff_hunk_count(const lexed_diff& diff, file_diff_style style) {
    return style == file_diff_style::inline_hunks ? diff.inline_blocks.size()
                                                  : diff.side_by_side_blocks.size();
}

// The revision is read through this->diff because the parameter of the same name has been moved
// from by then. This relies on diff being declared before revision in the class.
diff_container_builder::diff_container_builder(std::shared_ptr<lexed_diff> diff,
                                               diff_hunk_factory hunk_factory, file_diff_key key,
                                               file_diff_style style)
    : diff(std::move(diff)), hunk_factory(std::move(hunk_factory)), key(std::move(key)), style(style),
      revision(this->diff ? this->diff->revision : 0) {}

// The fields are copied first, so update sees equal values, but the control has no children yet
// and that alone makes update build them.
SP<control> diff_container_builder::make() {
    SP<diff_container_control> made(new diff_container_control);
    made->diff = diff;
    made->key = key;
    made->style = style;
    made->revision = revision;
    update(*made);
    return made;
}

// A control of another file is refused, so one file's anchor and focused hunk do not carry over to
// another. A null or foreign control fails the cast and is refused too.
bool diff_container_builder::accepts(control* existing) {
    auto* container = dynamic_cast<diff_container_control*>(existing);
    return container && container->key == key;
}

void diff_container_builder::update(control& existing) {
    // The unchecked cast relies on accepts having approved this control.
    auto& container = static_cast<diff_container_control&>(existing);
    update_basic(container);
    // Compared before the assignments below overwrite the old values. The revision catches a diff
    // object that was changed in place: same pointer, different number.
    const bool unchanged = container.key == key && container.diff == diff && container.revision == revision &&
                           container.style == style && !container.ordered_children().empty();
    container.key = key;
    container.diff = diff;
    container.revision = revision;
    container.style = style;
    // Replaced even when nothing else changed, so that placeholders built later use the newest
    // callbacks.
    container.hunk_factory = hunk_factory;
    // Must run before rebuild_hunks, since it measures the boxes still on screen, and after diff
    // and style are stored, since it looks for the nearest hunk of the new diff.
    if (diff)
        container.set_entire_file(diff->entire_file);
    // Leaving here keeps the children as they are; an anchor recorded just above stays pending.
    if (unchanged || !diff)
        return;
    container.rebuild_hunks();
    // The rebuild removed the child that had the focus, so the first one takes over;
    // restore_anchor may then move the focus to the anchored box.
    if (!container.focused_child() && !container.ordered_children().empty())
        focus(*container.ordered_children().front(), &container);
    container.restore_anchor();
}

namespace {

int64_t hunk_start(const lexed_diff& diff, file_diff_style style, size_t index) {
    return style == file_diff_style::inline_hunks ? inline_line_offset(diff, index)
                                                  : side_by_side_line_offset(diff, index);
}

// Works for a single box as well as for the whole container, where the first child is the first
// box. Gives null for a null control or one without children.
diff_text_control* first_text_under(control* c) {
    return c && c->first_child() ? first_diff_text_control(*c->first_child()) : nullptr;
}

control* root_of(control& c) {
    control* root = &c;
    while (root->parent())
        root = root->parent();
    return root;
}

} // namespace

void diff_container_control::set_entire_file(bool entire_file) {
    if (entire_file == entire_file_)
        return;
    const bool leaving = entire_file_;
    entire_file_ = entire_file;
    // Outside a scroll area, or with no boxes to measure, the new flag is kept but no anchor is
    // recorded.
    scroll_data_source* source = parent() ? find_scroll_data_source(parent()) : nullptr;
    if (!source || ordered_children().empty())
        return;
    const double top = source->scroll_offset(true).y;
    if (leaving) {
        diff_text_control* text = first_text_under(this);
        if (!text || !diff)
            return;
        const rect r = visible_rect_in_scroll_areas(source, text);
        const double line_height = text->view().line_height();
        if (line_height <= 0)
            return;
        const double middle = top + source->viewport_size().y / 2;
        const int64_t line = std::max<int64_t>(0, int64_t(std::floor((middle - r.y0) / line_height)));
        const size_t count = diff_hunk_count(*diff, style);
        if (count == 0)
            return;
        size_t nearest = 0;
        for (size_t i = 1; i < count; ++i)
            if (std::llabs(hunk_start(*diff, style, i) - line) <
                std::llabs(hunk_start(*diff, style, nearest) - line))
                nearest = i;
        anchor_hunk = int32_t(nearest);
        anchor_line = std::max<int64_t>(0, line - hunk_start(*diff, style, nearest));
        // Measured with the line's number in the old text, not with anchor_line, because the old
        // boxes are still the ones shown.
        anchor_offset = {0, r.y0 + row_position(*text, line).y - top};
    } else {
        // Here anchor_hunk is an input that names the box to follow; an index out of range falls
        // back to the first box.
        const size_t index =
            anchor_hunk >= 0 && size_t(anchor_hunk) < ordered_children().size() ? size_t(anchor_hunk) : 0;
        auto* box = dynamic_cast<hunk_container*>(ordered_children()[index].get());
        diff_text_control* text = first_text_under(box);
        // A slot that is still a placeholder fails the cast, and then no anchor is recorded.
        if (!box || !text)
            return;
        // Now anchor_hunk becomes an output: the place is given as a line of the first box's text,
        // counted by the old box's line offset.
        anchor_hunk = 0;
        anchor_line = box->line_offset();
        anchor_offset = {0, visible_rect_in_scroll_areas(source, text).y0 - top};
    }
    anchor_pending = true;
}

void diff_container_control::restore_anchor() {
    if (!anchor_pending)
        return;
    // Builds the box if its slot is still a placeholder, so an anchor far down the file can be
    // measured. If there is no such box, the first text of the column is used.
    control* box = anchor_hunk >= 0 ? hunk_box(size_t(anchor_hunk)) : nullptr;
    diff_text_control* text = first_text_under(box ? box : this);
    scroll_data_source* source = parent() ? find_scroll_data_source(parent()) : nullptr;
    if (text && source) {
        // The new hunk boxes have no place yet: lay the tree out before measuring where they are.
        root_of(*this)->update_layout();
        const rect r = visible_rect_in_scroll_areas(source, text);
        // Reverses the recording: with the text now at 400, the row 200 further down and a
        // recorded offset of 300, the view scrolls to 300 and the line stands where it stood.
        const double y = r.y0 + row_position(*text, anchor_line).y - anchor_offset.y;
        source->scroll_to({source->scroll_offset(true).x, y}, false, true);
    }
    if (box)
        focus(*box, this);
    // Cleared even when nothing could be scrolled, so that an old anchor does not act on a later
    // rebuild.
    anchor_pending = false;
    anchor_hunk = 0;
    anchor_line = 0;
    anchor_offset = {};
}

namespace {

// The display rows of a hunk's text in the style.
size_t diff_container_hunk_rows(const lexed_diff& diff, file_diff_style style, size_t index) {
    if (style == file_diff_style::inline_hunks)
        return index < diff.inline_blocks.size() ? diff.inline_blocks[index].new_line_numbers.size() : 0;
    return index < diff.side_by_side_blocks.size() ? diff.side_by_side_blocks[index].new_line_numbers.size()
                                                   : 0;
}

// Enough rows to fill a tall window: the boxes built with the container, before any layout.
constexpr size_t rows_built_at_once = 100;

} // namespace

double diff_container_control::estimated_height(size_t index) const {
    const size_t rows = diff ? diff_container_hunk_rows(*diff, style, index) : 0;
    // Until a real box has been measured the starting values apply: a hunk of 10 rows is taken as
    // 40 + 10 * 17 = 210 high.
    return box_frame_ + double(rows) * line_height_;
}

void diff_container_control::rebuild_hunks() {
    retired_placeholder_ = nullptr;
    while (!ordered_children().empty())
        remove_child(ordered_children().back().get());
    built_ = 0;
    // The new boxes may differ in line height or frame, so they are measured afresh; until then
    // the last learnt values serve.
    estimate_learnt_ = false;
    if (!diff)
        return;
    const size_t count = diff_hunk_count(*diff, style);
    size_t rows = 0;
    for (size_t i = 0; i < count; ++i) {
        // Counts the rows before this hunk, so the last box built may go past the limit. Hunks of
        // 60, 60 and 30 rows give two boxes and a placeholder, as 120 rows precede the third.
        if (hunk_factory && (i == 0 || rows < rows_built_at_once)) {
            if (const SP<control> made = hunk_factory(diff, i, style)) {
                insert_child(made.get(), int32_t(ordered_children().size()));
                ++built_;
            }
            rows += diff_container_hunk_rows(*diff, style, i);
            continue;
        }
        const SP<hunk_placeholder> placeholder(new hunk_placeholder(i, estimated_height(i)));
        insert_child(placeholder.get(), int32_t(ordered_children().size()));
    }
}

control* diff_container_control::hunk_box(size_t index) {
    if (index >= ordered_children().size())
        return nullptr;
    // This copy keeps the placeholder alive while remove_child takes it out of the children.
    const SP<control> slot = ordered_children()[index];
    auto* placeholder = dynamic_cast<hunk_placeholder*>(slot.get());
    if (!placeholder)
        return slot.get();
    SP<control> made = hunk_factory && diff ? hunk_factory(diff, placeholder->hunk_index(), style) : nullptr;
    if (!made) {
        // Nothing to show for the hunk: the slot keeps no room.
        if (placeholder->height() != 0) {
            // Layout, the band test and the estimates all skip slots of height 0, so the factory
            // is not asked again at each layout.
            placeholder->set_estimated_height(0);
            child_measure_changed(placeholder);
        }
        return nullptr;
    }
    // Focus and bounds are read before the removal, which takes the placeholder out of the column.
    const bool was_focused_child = focused_child() == placeholder;
    const rect at = placeholder->bounds();
    remove_child(placeholder);
    insert_child(made.get(), int32_t(index));
    // Until the next layout the box borrows the placeholder's bounds, which keeps the children in
    // ascending order for the binary search in first_child_reaching.
    made->set_bounds(at);
    if (was_focused_child)
        focus(*made, this);
    ++built_;
    return made.get();
}

void diff_container_control::focus_built_hunk(hunk_placeholder& placeholder) {
    // The focus walk that called here still holds the placeholder.
    retired_placeholder_ = SP<control>(&placeholder);
    const auto found = std::find_if(ordered_children().begin(), ordered_children().end(),
                                    [&](const SP<control>& c) { return c.get() == &placeholder; });
    // A placeholder that has already been replaced is no longer among the children, and nothing is
    // left to do.
    if (found == ordered_children().end())
        return;
    control* box = hunk_box(size_t(found - ordered_children().begin()));
    if (!box)
        return;
    control_list focusable;
    box->collect_focusable(focusable);
    // A box without focusable controls takes the focus itself.
    control& target = focusable.empty() ? *box : *focusable.front();
    focus(target);
    if (auto* hunk = dynamic_cast<hunk_container*>(box)) {
        // The new box has only borrowed bounds and its contents have no places yet, so the layout
        // must come before the scrolling.
        root_of(*this)->update_layout();
        hunk->reveal_under_headers(target);
    }
}

void diff_container_control::learn_estimate() {
    if (!diff)
        return;
    const std::vector<SP<control>>& children = ordered_children();
    for (size_t i = 0; i < children.size() && !estimate_learnt_; ++i) {
        auto* box = dynamic_cast<hunk_container*>(children[i].get());
        const size_t rows = diff_container_hunk_rows(*diff, style, i);
        diff_text_control* text = box && box->body() ? first_diff_text_control(*box->body()) : nullptr;
        // Boxes without text, without rows or not laid out yet teach nothing; the search goes on
        // to the next child.
        if (!text || rows == 0 || box->height() <= 0)
            continue;
        const double line_height = text->view().line_height();
        if (line_height <= 0)
            continue;
        line_height_ = line_height;
        // What the rows do not explain is the frame: a box 450 high with 20 rows of 20 has a frame
        // of 50. The floor of 0 covers a box lower than its rows.
        box_frame_ = std::max(0.0, box->height() - double(rows) * line_height);
        estimate_learnt_ = true;
    }
    // With nothing learnt, the next layout tries again.
    if (!estimate_learnt_)
        return;
    bool changed = false;
    for (size_t i = 0; i < children.size(); ++i)
        if (auto* placeholder = dynamic_cast<hunk_placeholder*>(children[i].get());
            placeholder && placeholder->height() != 0) {
            const double height = estimated_height(placeholder->hunk_index());
            changed = changed || height != placeholder->height();
            placeholder->set_estimated_height(height);
        }
    if (changed) {
        child_measure_changed(nullptr);
        // Calls the base layout, not the override: on_layout is the caller and goes on to pick
        // placeholders from these new positions.
        linear_container_control::on_layout();
    }
}

diff_container_control::hunk_band diff_container_control::wanted_band() const {
    constexpr double everything = std::numeric_limits<double>::infinity();
    // The infinite band takes in each placeholder, and a view top of minus infinity means no box
    // counts as above the view, so no scroll correction follows.
    if (!followed_.source)
        return {-everything, everything, -everything};
    // The stored viewport dates from the last notification; a scroll_area_control is asked for its
    // present one instead.
    rect view = followed_.viewport;
    if (auto* area = dynamic_cast<scroll_area_control*>(followed_.source))
        view = area->visible_rect();
    if (is_no_viewport(view) || view.y1 <= view.y0) {
        // Not shown yet: the top of the content, as tall as the area will be.
        const double height = followed_.source->viewport_size().y;
        view = {0, 0, 0, height > 0 ? height : 1200};
    }
    const double offset =
        visible_rect_in_scroll_areas(followed_.source, const_cast<diff_container_control*>(this)).y0;
    const double margin = view.y1 - view.y0;
    // Subtracting the column's place in the scrolled content gives column coordinates. With a view
    // from 1000 to 1600 and the column at 200, the band runs from 200 to 2000 and the view's top
    // is 800.
    return {view.y0 - offset - margin, view.y1 - offset + margin, view.y0 - offset};
}

namespace {

// The first child whose bottom lies below y; the children stand in order down the column.
size_t first_child_reaching(const std::vector<SP<control>>& children, double y) {
    // A binary search, so it needs bounds that ascend down the column. A child ending exactly at y
    // counts as above it.
    const auto found = std::partition_point(children.begin(), children.end(),
                                            [y](const SP<control>& c) { return c->bounds().y1 <= y; });
    return size_t(found - children.begin());
}

} // namespace

bool diff_container_control::placeholder_in(const hunk_band& band) const {
    const std::vector<SP<control>>& children = ordered_children();
    for (size_t i = first_child_reaching(children, band.top); i < children.size(); ++i) {
        const control& c = *children[i];
        if (c.bounds().y0 >= band.bottom)
            break;
        if (dynamic_cast<const hunk_placeholder*>(&c) && c.bounds().y1 > c.bounds().y0)
            return true;
    }
    return false;
}

void diff_container_control::on_layout() {
    linear_container_control::on_layout();
    // Learning comes before the band is searched, because better estimates move the placeholders.
    if (!estimate_learnt_)
        learn_estimate();
    const hunk_band band = wanted_band();
    if (!placeholder_in(band))
        return;
    struct built_slot {
        size_t index;
        double estimate;
    };
    std::vector<built_slot> built;
    const std::vector<SP<control>>& children = ordered_children();
    for (size_t i = first_child_reaching(children, band.top); i < children.size(); ++i) {
        // Copied, because hunk_box below removes the control these bounds belong to.
        const rect at = children[i]->bounds();
        if (at.y0 >= band.bottom)
            break;
        if (!dynamic_cast<hunk_placeholder*>(children[i].get()) || at.y1 <= at.y0)
            continue;
        // A box built wholly above the view moves what is shown by the difference between its
        // height and its estimate, which the scroll offset takes back.
        if (hunk_box(i) && at.y1 <= band.view_top)
            built.push_back({i, at.y1 - at.y0});
    }
    // Gives the new boxes their real heights, which the sum below needs. The stored indices still
    // fit, since hunk_box swaps a box into the same slot.
    linear_container_control::on_layout();
    double shift = 0;
    for (const built_slot& b : built)
        shift += children[b.index]->height() - b.estimate;
    if (shift == 0)
        return;
    // A box estimated at 210 that turns out 250 high pushes the content down by 40, so a scroll
    // position of 1000 becomes 1040 and the same lines stay in view.
    if (auto* area = dynamic_cast<scroll_area_control*>(followed_.source)) {
        const vec2 at = area->target()->scroll_position();
        area->target()->set_scroll_position({at.x, at.y + shift});
    }
}

void diff_container_control::on_ancestors_changed() {
    followed_.follow(*this, *this);
}

void diff_container_control::visible_rect_changed(const rect& visible) {
    // Stored first, because wanted_band reads it. Building is left to on_layout, and scrolling
    // over finished boxes asks for no new layout.
    followed_.viewport = visible;
    if (placeholder_in(wanted_band()))
        mark_layout_dirty();
}
