// The quick panel's source: ranking through the filter, the rows' controls and the selection.
#include "ui/widgets/filter/filter_source.h"

#include <algorithm>

#include "core/fs/path.h"
#include "platform/pixel_snap.h"
#include "ui/controls/match/match_text.h"
#include "ui/controls/registry/property_kinds.h"
#include "ui/widgets/filter/filter_label_control.h"
#include "ui/widgets/filter/quick_panel_state.h"

namespace {

// Feeds a list with ranked entries, builds the cells for its rows and keeps the selected row. A
// filter change goes to ranking_ first; replace_rows then copies the new count and announces the
// swap to the subscriber, if there is one. Selection changes are stored before they are announced.
// A cell is a container holding one entry label, or a title above its full path, and it sizes
// itself from its labels because the table does not.
property_table make_entry_container_properties() {
    using box = filter_source_entry_container;
    property_table table;
    register_property<box, double>(
        table, "spacing", [](const box& b) { return b.spacing(); },
        [](box& b, double v) { b.set_spacing(v); }, 2.0);
    return table;
}

// Code points as the match texts count them, a malformed sequence being one.
size_t code_point_count(substring text) {
    std::u32string points;
    // Counting with the labels' own decoder keeps the result in step with the match positions.
    decode_match_text(text, false, points);
    return points.size();
}

// With by = 10, positions 3, 10 and 12 become 0 and 2: those before by are dropped. Starting the
// loop at by also keeps i - by from going below 0.
match_position_set shifted_down(const match_position_set& positions, size_t by) {
    match_position_set result;
    for (size_t i = by; i < 192; ++i)
        if (positions.test(i))
            result.set(i - by);
    return result;
}

SP<filter_label_control> make_label(bool large, const std::string& class_text,
                                    const match_position_set& matches, substring text, control* row) {
    SP<filter_label_control> label(new filter_label_control(large, false));
    label->set_class(class_text.c_str());
    label->matches = matches;
    label->set_text(text);
    label->row = row;
    return label;
}

// The table keeps a cell at the size its source gives it.
void size_to_preferred(control& cell) {
    const vec2 size = cell.measure({0, 0}).preferred;
    const rect& b = cell.bounds();
    cell.set_bounds({b.x0, b.y0, b.x0 + size.x, b.y0 + size.y});
}

} // namespace

filter_source_entry_container::filter_source_entry_container(bool single_label)
    : single_label_(single_label), spacing_(ui_scaled(2)) {}

const control_class_info& filter_source_entry_container::class_record() {
    static const control_class_info record = make_class_record(
        "filter_source_entry_container", make_entry_container_properties(), &control::class_record());
    return record;
}

const control_class_info& filter_source_entry_container::get_class_record() const {
    return class_record();
}

void filter_source_entry_container::set_spacing(double spacing) {
    const double scaled = ui_scaled(spacing);
    // NaN never equals itself, so it always counts as a change.
    if (scaled == spacing_)
        return;
    spacing_ = scaled;
    mark_layout_dirty();
    if (parent())
        parent()->child_measure_changed(this);
}

measure_result filter_source_entry_container::measure(vec2) {
    measure_result result;
    control* first = first_child();
    if (!first)
        return result;
    const vec2 p1 = first->measure({0, 0}).preferred;
    result.preferred = p1;
    control* second = first->next_sibling();
    if (!single_label_ && second) {
        const vec2 p2 = second->measure({0, 0}).preferred;
        // Labels of 100 by 20 and 180 by 14 with a spacing of 2 give 180 by 36.
        result.preferred = {std::max(p1.x, p2.x), p1.y + spacing_ + p2.y};
    }
    return result;
}

void filter_source_entry_container::child_measure_changed(control*) {
    // The cell takes its new size before the parent hears of the change, so the parent finds
    // up-to-date bounds.
    size_to_preferred(*this);
    mark_layout_dirty();
    if (parent())
        parent()->child_measure_changed(this);
}

void filter_source_entry_container::on_layout() {
    control* first = first_child();
    if (!first)
        return;
    const double W = width();
    const vec2 p1 = first->measure({0, 0}).preferred;
    first->set_bounds({0, 0, std::min(p1.x, W), p1.y});
    control* second = first->next_sibling();
    if (!single_label_ && second) {
        const vec2 p2 = second->measure({0, 0}).preferred;
        const double y = p1.y + spacing_;
        second->set_bounds({0, y, std::min(p2.x, W), y + p2.y});
    }
}

filter_source::filter_source(std::vector<filter_entry> entries, memory_arena arena, const std::string& name,
                             uint32_t title_flags)
    : arena_(std::move(arena)), ranking_(std::move(entries)), label_class_(name + "_label"),
      path_label_class_(name + "_path_label"), entry_class_(name + "_entry"), title_flags_(title_flags) {
    recalculate_filter();
}

void filter_source::replace_rows(int32_t old_count) {
    // The count is updated before the calls, so a subscriber that asks back meets the new rows;
    // old_count is the number it still holds and has to remove.
    row_count_ = ranking_.ranked_count();
    if (!subscriber_)
        return;
    subscriber_->begin_changes();
    subscriber_->rows_removed(0, old_count, false);
    subscriber_->rows_inserted(0, row_count_, false);
    subscriber_->end_changes();
}

void filter_source::recalculate_filter() {
    const int32_t old_count = row_count_;
    ranking_.recalculate();
    replace_rows(old_count);
}

void filter_source::refine_filter(substring text) {
    const int32_t old_count = row_count_;
    if (ranking_.refine(text) != filter_ranking::change::none)
        replace_rows(old_count);
}

void filter_source::select(int32_t row, bool animate) {
    // -1 is valid and clears the selection; other rows out of range are ignored.
    if (row < -1 || row >= row_count_)
        return;
    const int32_t old = selected_row_;
    selected_row_ = row;
    if (!subscriber_)
        return;
    subscriber_->begin_changes();
    subscriber_->row_deselected(old);
    if (row == -1) {
        subscriber_->end_changes();
        return;
    }
    subscriber_->row_selected(row);
    subscriber_->end_changes();
    subscriber_->show_row(row, true, animate);
}

void filter_source::move_selection(int32_t delta, bool, bool show) {
    // Beyond saving work, this keeps clamp from getting an upper bound of -1, below its lower one,
    // which is undefined.
    if (row_count_ == 0)
        return;
    const int32_t old = selected_row_;
    // The sum is made in 64 bits so a large delta cannot overflow, then held at the ends without
    // wrapping: with 10 rows, row 8 plus 5 gives 9. From -1, a step of 1 or of -1 gives row 0.
    const int32_t row = std::clamp<int64_t>(int64_t(selected_row_) + delta, 0, row_count_ - 1);
    selected_row_ = row;
    if (!subscriber_)
        return;
    subscriber_->begin_changes();
    subscriber_->row_deselected(old);
    subscriber_->row_selected(row);
    subscriber_->end_changes();
    if (show)
        subscriber_->show_row(row, true, true);
}

bool filter_source::row_clicked(int32_t row, const px_mouse_button_event_t&) {
    select(row, true);
    return false;
}

int32_t filter_source::row_of_entry(int32_t entry) const {
    const ranked_entry* ranked = ranking_.ranked();
    for (int32_t i = 0; i < ranking_.ranked_count(); ++i)
        if (ranked[i].entry == entry)
            return i;
    return -1;
}

// Picks the row of an earlier choice whose key extends the current filter text, preferring the
// shortest such key. For the text fo, keys foobar and foo both qualify, and foo wins if its choice
// is shown. Without a usable match the answer is row 0, and -1 is returned when there are no
// recent entries.
int32_t filter_source::preferred_row(const recent_entry_list& recent) const {
    if (recent.empty())
        return -1;
    const std::string& text = filter_text();
    size_t limit = SIZE_MAX;
    int32_t answer = 0;
    for (uint64_t i = 0; i < recent.size(); ++i) {
        const auto& [key, chosen] = recent.at(i);
        // On equal lengths the earlier entry in recent stays, because of the >= here.
        if (key.size() >= limit || !key.starts_with(text) || row_count_ <= 0)
            continue;
        const int32_t look = std::min(row_count_, 32);
        for (int32_t row = 0; row < look; ++row) {
            if (row_entry(row).display_text() == substring(chosen)) {
                answer = row;
                // The limit drops only when a row was found, so a short key whose choice is not
                // among the first 32 rows does not shut out longer ones.
                limit = key.size();
                break;
            }
        }
    }
    return answer;
}

SP<control> filter_source::create_cell(int32_t row, bool) {
    SP<control> cell = make_cell(row);
    size_to_preferred(*cell);
    return cell;
}

SP<control> filter_source::make_cell(int32_t row) const {
    const filter_entry& entry = row_entry(row);
    match_position_set positions;
    ranking_.query().match_positions(positions, entry, 0);
    const substring display = entry.display_text();
    if (single_label) {
        SP<filter_source_entry_container> box(new filter_source_entry_container(true));
        box->set_class(entry_class_.c_str());
        // The box is the label's way to the table row: selection is read from the parent of this
        // control.
        const SP<filter_label_control> label = make_label(false, label_class_, positions, display, box.get());
        box->add_child(label.get());
        return box;
    }
    substring title = last_path_component(display);
    if (title_flags_ & title_without_extension)
        title = path_stem(title);
    // The title must point into display, so that the bytes before it are the leading path. For
    // src/ui/app.cpp d is 7, and a match at position 8 of the path lands on position 1 of the
    // title.
    const size_t d = code_point_count(substring(display.begin, title.begin));
    SP<filter_source_entry_container> box(new filter_source_entry_container(false));
    box->set_class(entry_class_.c_str());
    const SP<filter_label_control> title_label =
        make_label(true, label_class_, shifted_down(positions, d), title, box.get());
    const SP<filter_label_control> path_label =
        make_label(false, path_label_class_, positions, display, box.get());
    // The order decides the place: the container puts its first child on top.
    box->add_child(title_label.get());
    box->add_child(path_label.get());
    return box;
}
