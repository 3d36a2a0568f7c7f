// Tab sets as their source's subscriber: entries follow the rows at once, and the end of the
// outermost batch makes the missing tabs, lets new ones rise into place, slides the others and
// resizes the strip.
#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "ui/controls/theme/theme_attributes.h"
#include "ui/controls/tree/animation_clock.h"
#include "ui/controls/tree/position_animation.h"
#include "ui/controls/tree/remove_animation.h"
#include "ui/widgets/drag/drag_data_source.h"
#include "ui/widgets/tabs/tab_control.h"
#include "ui/widgets/tabs/tabset_control.h"

// Batches nest by depth. Only the outermost one stamps change_time_, so every animation started
// for the batch shares one start time, and only it clears animate_batch_.
void tabset_control::begin_changes() {
    if (++change_depth_ == 1) {
        change_time_ = animation_time();
        animate_batch_ = false;
    }
}

// The animate flag is sticky within a batch: one animated change makes the closing relayout slide,
// even when the other changes asked for no animation.
void tabset_control::mark_batch_changed(bool animate) {
    remeasure_pending_ = true;
    tabs_changed_ = true;
    relayout_pending_ = true;
    if (animate)
        animate_batch_ = true;
}

void tabset_control::rows_inserted(int32_t a, int32_t n, bool animate) {
    // While inserting_ is set the notification is dropped, so tabs_ must already have, or be given
    // elsewhere, the entry for that row.
    if (n < 1 || inserting_)
        return;
    begin_changes();
    const size_t at = size_t(std::clamp(a, 0, int32_t(tabs_.size())));
    tab_entry fresh;
    fresh.is_new = animate;
    // The new entries have no tab yet; create_missing_tabs fills them when the batch closes. With
    // three tabs, inserting two at 1 leaves entries 1 and 2 empty and moves the old entry 1 to 3.
    tabs_.insert(tabs_.begin() + ptrdiff_t(at), size_t(n), fresh);
    renumber();
    mark_batch_changed(animate);
    end_changes();
}

// Cuts the tab's link to the strip before it leaves. A tab that slides out stays alive after its
// entry is erased, so it must not go on reporting under an old index.
void tabset_control::let_go(tab_control& tab) {
    tab.release_owner();
    tab.set_index(-1);
}

void tabset_control::rows_removed(int32_t a, int32_t n, bool animate) {
    if (n < 1 || inserting_)
        return;
    begin_changes();
    const int32_t begin = std::clamp(a, 0, int32_t(tabs_.size()));
    // The end is clamped between begin and the count, so a range past the last tab is shortened:
    // with five tabs, removing four from 3 takes 3 and 4 only.
    const int32_t end = std::clamp(a + n, begin, int32_t(tabs_.size()));
    const double t0 = change_time_;
    for (int32_t i = begin; i < end; ++i) {
        const SP<tab_control> tab = tabs_[size_t(i)].tab;
        if (!tab)
            continue;
        let_go(*tab);
        // An animated tab stays a child until its remove_animation is due, at the moment the slide
        // ends. The dragged tab, and any tab without animation, leaves at once.
        if (i != dragged_tab_ && animate && animating()) {
            // Slides down out of the strip and goes.
            const double y0 = tab->bounds().y0;
            // A sideways slide still running would carry the tab along while it drops, so it is
            // ended first.
            tab->cancel_animation("position.x");
            tab->add_animation(std::make_unique<remove_animation>(*tab, t0 + 0.15));
            auto slide = std::make_unique<position_animation>(*tab, 1);
            slide->add_key(t0, y0);
            slide->add_key(t0 + 0.15, y0 + height());
            tab->add_animation(std::move(slide));
        } else {
            remove_child(tab.get());
        }
    }
    // Erased only after the loop, so that i still matches the old indices and dragged_tab_ while
    // the tabs are let go.
    tabs_.erase(tabs_.begin() + begin, tabs_.begin() + end);
    renumber();
    mark_batch_changed(animate);
    end_changes();
}

// The entries stay and only their tabs are dropped, so the indices do not move. A replaced tab's
// entry has is_new already false, so its successor appears in place without rising.
void tabset_control::rows_changed(int32_t a, int32_t n) {
    if (n < 1)
        return;
    begin_changes();
    const int32_t begin = std::clamp(a, 0, int32_t(tabs_.size()));
    const int32_t end = std::clamp(a + n, begin, int32_t(tabs_.size()));
    for (int32_t i = begin; i < end; ++i) {
        // The local reference takes over the entry's, which keeps the tab alive until let_go and
        // remove_child are done with it.
        if (const SP<tab_control> tab = std::exchange(tabs_[size_t(i)].tab, nullptr)) {
            let_go(*tab);
            remove_child(tab.get());
        }
    }
    tabs_changed_ = true;
    relayout_pending_ = true;
    remeasure_pending_ = true;
    end_changes();
}

// Entries are neither added nor dropped here: the end of the batch only fills those without a tab
// and refreshes the selection marks.
void tabset_control::all_rows_changed() {
    begin_changes();
    tabs_changed_ = true;
    end_changes();
}

void tabset_control::show_row(int32_t row, bool, bool) {
    show_tab(row);
}

void tabset_control::row_selected(int32_t row) {
    // A negative row becomes a huge size_t, for which tab() returns null, so the lookup may come
    // before the test of row.
    if (tab_control* t = tab(size_t(row)); t && row >= 0) {
        t->add_attributes(theme_attribute::selected, true);
        t->set_layer(tab_layer(row));
    }
    // A selected tab is shown even inside a pile, and its neighbours are marked.
    marks_pending_ = true;
    mark_layout_dirty();
}

void tabset_control::row_deselected(int32_t row) {
    if (tab_control* t = tab(size_t(row)); t && row >= 0) {
        t->remove_attributes(theme_attribute::selected, true);
        t->set_layer(tab_layer(row));
    }
    marks_pending_ = true;
    // The layout pass may hide the tab again, since position_tabs shows a piled tab only while it
    // is selected.
    mark_layout_dirty();
}

SP<tab_control> tabset_control::create_tab(control* cell) {
    return SP<tab_control>(new tab_control(this, cell));
}

void tabset_control::create_missing_tabs() {
    const double t0 = change_time_;
    const double top = content_margin().y0;
    const size_t n = tabs_.size();
    for (size_t k = 0; k < n; ++k) {
        const int32_t i = int32_t(k);
        tab_entry& entry = tabs_[k];
        if (entry.tab)
            continue;
        const SP<control> cell = data_source_->create_cell(i, false);
        // A drop cell moves from the tab that showed it before to this one.
        if (cell && cell->parent())
            cell->parent()->remove_child(cell.get());
        const SP<tab_control> tab = create_tab(cell.get());
        if (entry.is_new && i != dragged_tab_ && animating()) {
            // Waits below the strip while the others make room, then rises.
            auto rise = std::make_unique<position_animation>(*tab, 1);
            rise->add_key(t0, top + height());
            rise->add_key(t0 + 0.2, top + height());
            rise->add_key(t0 + 0.35, top);
            tab->add_animation(std::move(rise));
        }
        entry.is_new = false;
        // During a drag "selected" marks the dragged tab alone, and the source's own selection is
        // not consulted.
        if (drag_source_) {
            tab->set_attributes(theme_attribute::selected, i == dragged_tab_, false);
            tab->remove_attributes(theme_attribute::multiple | theme_attribute::highlighted, false);
        } else {
            tab->set_attributes(theme_attribute::selected, data_source_->is_selected(i), false);
            tab->set_attributes(theme_attribute::multiple, data_source_->has_multiple_selection(), false);
            tab->set_attributes(theme_attribute::highlighted, data_source_->is_highlighted(i), false);
        }
        // x0 = -1 marks a tab never placed: its first placement does not slide.
        tab->set_bounds({-1, top, -1, top + tab_height_});
        tab->set_layer(tab_layer(i));
        tab->set_attributes(theme_attribute::left, i == 0, false);
        tab->set_attributes(theme_attribute::right, k + 1 == n, false);
        // Stored before tab_created is called, so an override can already reach the new tab
        // through tab(index).
        entry.tab = tab;
        add_child(tab.get());
        tab->set_index(i);
        tab_created(i);
    }
}

void tabset_control::end_changes() {
    if (change_depth_ > 1) {
        --change_depth_;
        return;
    }
    // Still counted as inside the batch while it finishes: what it calls may open batches of its own.
    const double t0 = change_time_;
    const bool animate = animate_batch_ && animating();
    // Tabs are made before the relayout below, which has to measure and place them together with
    // the old ones.
    if (tabs_changed_ && data_source_) {
        create_missing_tabs();
        refresh_selection_marks();
    } else if (marks_pending_) {
        refresh_selection_marks();
    }
    marks_pending_ = false;
    if (relayout_pending_) {
        relayout_pending_ = false;
        measure_tabs();
        position_tabs(animate);
        // The strip's own width follows its tabs only inside a scroll host and not while a tab is
        // dragged. If the strip is 400 wide and now prefers 520, it grows over the same 0.2 as the
        // slides, or at once without animation.
        if (dragged_tab_ == -1 && scroll_host_ && parent()) {
            const measure_result wanted = measure({width(), height()});
            if (std::abs(wanted.preferred.x - width()) >= 1e-10) {
                if (animate) {
                    const target_size_keyframe keys[2] = {{t0, {width(), wanted.preferred.y}},
                                                          {t0 + 0.2, wanted.preferred}};
                    scroll_host_->animate_target_size(keys, 2);
                } else {
                    parent()->child_measure_changed(this);
                }
            }
        }
    }
    tabs_changed_ = false;
    animate_batch_ = false;
    // The depth reaches zero last. Until then a nested end_changes just counts down, and on_layout
    // defers its placing instead of starting another pass.
    change_depth_ = 0;
}
