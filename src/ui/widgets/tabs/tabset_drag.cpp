// Dragging tabs: out of the strip under the window's internal drag, the gap that follows the
// pointer through a drag view of the source, drops from this or another strip, scrolling at the
// viewport's edges, and the endings the strip hears as the drag's source.
#include <unistd.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/pixel_snap.h"
#include "ui/controls/tree/control_message.h"
#include "ui/controls/tree/window.h"
#include "ui/widgets/drag/drag_data_source.h"
#include "ui/widgets/tabs/tab_control.h"
#include "ui/widgets/tabs/tabset_control.h"

// The target a tab set answers while a tab is dragged over it.
class tabset_drag_drop_target final : public internal_drag_drop_target {
public:
    explicit tabset_drag_drop_target(tabset_control& tabset) : tabset_(&tabset) {}

    void drag_moved(vec2 point) override {
        tabset_->pointer_ = point;
        tabset_->update_drag_position();
    }

    void dropped(vec2, ref_counted* payload) override {
        tabset_control& t = *tabset_;
        const int32_t at = t.dragged_tab_;
        t.end_drag_source();
        // The tabs already show the row where it lands: the source's own notice is not needed.
        t.inserting_ = true;
        if (at >= 0)
            t.home_source_->insert_row(at, payload);
        t.inserting_ = false;
        t.dragged_tab_ = -1;
        t.pointer_ = {};
        t.refresh_tab_states();
        t.begin_changes();
        t.relayout_pending_ = true;
        t.animate_batch_ = true;
        t.remeasure_pending_ = true;
        t.end_changes();
    }

    void drag_left(internal_drag_drop_source* source) override {
        tabset_control& t = *tabset_;
        t.begin_changes();
        if (t.drag_source_)
            t.drag_source_->set_drop_row(-1);
        t.dragged_tab_ = -1;
        t.end_changes();
        // A tab from another strip leaves nothing behind; one from here waits for its ending.
        if (source != static_cast<internal_drag_drop_source*>(&t))
            t.end_drag_source();
    }

    void advance(double seconds) override { tabset_->scroll_at_edges(seconds); }

    control* target_control() override { return tabset_.get(); }

private:
    SP<tabset_control> tabset_;
};

void tabset_control::begin_drag_source(int32_t dragged_row) {
    drag_source_ = new drag_data_source(*home_source_, dragged_row);
    drag_source_->set_subscriber(this);
    home_source_->set_subscriber(drag_source_.get());
    data_source_ = drag_source_.get();
}

void tabset_control::end_drag_source() {
    if (!drag_source_)
        return;
    home_source_->set_subscriber(this);
    drag_source_->set_subscriber(nullptr);
    drag_source_ = nullptr;
    data_source_ = home_source_;
}

void tabset_control::start_tab_drag(int32_t index, vec2 press, vec2 offset) {
    if (!home_source_ || drag_source_ || index < 0 || index >= int32_t(tabs_.size()))
        return;
    drag_offset_ = offset;
    SP<ref_counted> payload = home_source_->drag_payload(index);
    if (!payload)
        return;
    const SP<tab_control> dragged = tabs_[size_t(index)].tab;
    const SP<tabset_control> keep(this);
    begin_drag_source(index);
    begin_changes();
    rows_removed(index, 1, false);
    if (dragged)
        start_tab_drag(*dragged, std::move(payload), press);
    end_changes();
    update_drag_position();
}

void tabset_control::start_tab_drag(tab_control& tab, SP<ref_counted> payload, vec2 position) {
    if (window())
        window()->start_internal_drag(tab, factory_, *this, std::move(payload), position, drag_offset_);
}

void tabset_control::update_drag_position() {
    if (!drag_source_ || drag_source_->drop_row() == -1 || dragged_tab_ < 0)
        return;
    const int32_t n = data_source_->row_count();
    const double origin = bounds_in_window().x0;
    // The dragged tab's left edge in the strip.
    const double x = pointer_.x - origin - drag_offset_.x;
    const double w = tab_rect(dragged_tab_, n).bounds.x1 - tab_rect(dragged_tab_, n).bounds.x0;
    const rect view = visible_strip();
    const bool right_half = x + w / 2 > (view.x0 + view.x1) / 2;
    int32_t best = -1;
    double best_distance = std::numeric_limits<double>::infinity();
    for (int32_t j = 0; j < n; ++j) {
        const rect r = tab_rect(j, n).bounds;
        double left = r.x0;
        double right = r.x1;
        // A wider tab is compared as if it had the dragged tab's width, on its side of the gap.
        if (right - left > w) {
            if (j < dragged_tab_)
                right = left + w;
            else
                left = right - w;
        }
        const double d = right_half ? std::abs(x + w - right) : std::abs(x - left);
        if (d <= best_distance) {
            best = j;
            best_distance = d;
        } else if (d > best_distance + 10) {
            break;
        }
    }
    if (best < 0)
        return;
    begin_changes();
    drag_source_->set_drop_row(best);
    dragged_tab_ = best;
    end_changes();
    if (tab_control* t = tab(size_t(best))) {
        const rect& m = content_margin();
        const rect b = t->bounds();
        const double tw = b.x1 - b.x0;
        const double to = std::max(m.x0, std::min(x, width() - m.x1 - tw));
        t->cancel_animation("position.x");
        t->set_position({to, b.y0});
    }
}

void tabset_control::scroll_at_edges(double seconds) {
    if (scroll_host_ && dragged_tab_ >= 0) {
        const double speed = ui_scaled(400) * seconds;
        const rect r = tab_rect(dragged_tab_, data_source_->row_count()).bounds;
        const double half = (r.x1 - r.x0) / 2;
        const double x = pointer_.x - bounds_in_window().x0;
        if (viewport_.x0 >= x - half)
            scroll_host_->scroll_by({-speed, 0}, false, true);
        else if (viewport_.x1 <= x + half)
            scroll_host_->scroll_by({speed, 0}, false, true);
    }
    if (pointer_.x != 0 || pointer_.y != 0)
        update_drag_position();
}

std::string tabset_control::accepted_drop_format(vec2, const std::vector<std::string>& formats,
                                                 int32_t flags) {
    if (!(flags & 2))
        return {};
    // Tabs travel only between the strips of this process.
    const std::string own = std::to_string(getpid()) + "_tabset";
    for (const std::string& format : formats)
        if (format.substr(0, format.find('/')) == own)
            return format;
    return {};
}

SP<ref_counted> tabset_control::drop_target(vec2 point, const drag_data& drag, vec2 offset) {
    if (!drag.payload || !home_source_)
        return nullptr;
    drag_offset_ = offset;
    pointer_ = point;
    const SP<control> cell = home_source_->create_drop_cell(drag.payload.get());
    if (!cell)
        return nullptr;
    if (!drag_source_)
        begin_drag_source(-1);
    begin_changes();
    dragged_tab_ = 0;
    drag_source_->set_drop_cell(cell);
    drag_source_->set_drop_row(0);
    end_changes();
    if (change_depth_ == 0)
        update_drag_position();
    return SP<ref_counted>(new tabset_drag_drop_target(*this));
}

// --- The endings, for a tab dragged out of this strip ---

void tabset_control::drag_accepted() {
    const int32_t row = drag_source_ ? drag_source_->dragged_row() : -1;
    if (dragged_tab_ == -1)
        end_drag_source();
    inserting_ = true;
    show_suppressed_ = true;
    if (row >= 0)
        home_source_->remove_row(row);
    inserting_ = false;
    show_suppressed_ = false;
    refresh_tab_states();
}

void tabset_control::drag_cancelled() {
    const int32_t row = drag_source_ ? drag_source_->dragged_row() : -1;
    end_drag_source();
    if (row < 0)
        return;
    begin_changes();
    rows_inserted(row, 1, false);
    end_changes();
}

void tabset_control::drop_outside(vec2 point, ref_counted* payload) {
    // The owner is asked first: a tab it could not open elsewhere stays in the strip.
    if (handler_ && handler_->tab_dropped_outside(point, payload))
        drag_accepted();
    else
        drag_cancelled();
}
