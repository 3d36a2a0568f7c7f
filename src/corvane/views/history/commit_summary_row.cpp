// A history row: bringing its labels, badges and graph up to date from its builder, measuring its
// two lines and placing them beside the graph.
#include "corvane/views/history/commit_summary_row.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "corvane/operations/graph/commit_summary.h"
#include "corvane/views/history/commit_edges_control.h"
#include "ostrel/objects/object_id.h"
#include "platform/pixel_snap.h"
#include "ui/builders/layout/bounds_animation.h"
#include "ui/controls/containers/line_container_control.h"
#include "ui/controls/containers/linear_container_control.h"
#include "ui/controls/registry/property_kinds.h"
#include "ui/controls/theme/theme_attributes.h"
#include "ui/controls/tree/animation_clock.h"
#include "ui/controls/tree/slot_child.h"
#include "ui/widgets/labels/label_with_border_control.h"
#include "ui/widgets/labels/label_with_indent_control.h"

namespace {

// Builds, updates, measures and places one row of the history list. A builder's make() creates a
// control and runs the same update() that serves a reused row, so content reaches both in one way.
// Changes that can alter a line's height clear measured_, and the next measure() or on_layout()
// then runs measure_lines() before it uses the cached heights. on_layout() also decides whether
// the date belongs to the badge line. The constant below requests the class record during static
// initialisation, before a row exists.
[[maybe_unused]] const control_class_info& commit_summary_row_startup_record =
    commit_summary_control::class_record();

// The message waits this long off to the right, then slides in until the second time.
constexpr double slide_pause_seconds = 0.15;
constexpr double slide_end_seconds = 0.25;

} // namespace

commit_summary_builder::commit_summary_builder(const commit_summary* commit, std::string author_text,
                                               std::string date_text, std::string date_tool_tip,
                                               std::string message_text, uint64_t file_count,
                                               const history_row_lanes& lanes)
    : commit_(commit), author_text_(std::move(author_text)), date_text_(std::move(date_text)),
      date_tool_tip_(std::move(date_tool_tip)), message_text_(std::move(message_text)),
      file_count_(file_count), lanes_(lanes) {}

// The slide flag is raised here and not in update(), so only a newly made row gets it; a row
// reused for another commit changes its text in place.
SP<control> commit_summary_builder::make() {
    SP<commit_summary_control> row(new commit_summary_control);
    if (annotations)
        row->set_annotations(SP<commit_annotations_control>(
            static_cast<commit_annotations_control*>(annotations->create().get())));
    update(*row);
    if (animate_in)
        row->animate_in_ = true;
    return row;
}

// A null control fails the cast as well, so it is refused. update() casts without a check and
// relies on this test having passed.
bool commit_summary_builder::accepts(control* existing) {
    return dynamic_cast<commit_summary_control*>(existing) != nullptr;
}

void commit_summary_builder::update(control& existing) {
    auto& row = static_cast<commit_summary_control&>(existing);
    if (theme_class)
        row.set_class(theme_class);
    if (visibility != visibility_unchanged)
        row.set_visible(visibility == visibility_shown);
    // Stored as a plain pointer and read again in add_context_variables(), so the commit must stay
    // alive until the row is updated or destroyed.
    row.commit_ = commit_;

    row.author_label_->set_text(author_text_);
    // The class names are compared by content, so an update with the same class does not throw
    // away the cached line heights.
    if (author_class && std::strcmp(row.author_label_->class_name(), author_class) != 0) {
        row.author_label_->set_class(author_class);
        row.measured_ = false;
    }
    row.time_label_->set_text(date_text_);
    row.time_label_->set_tool_tip(date_tool_tip_);
    row.message_label_->set_text(message_text_);
    if (message_class && std::strcmp(row.message_label_->class_name(), message_class) != 0) {
        row.message_label_->set_class(message_class);
        row.measured_ = false;
    }
    // No remeasuring is needed here: measure_lines() counts the file badge's height whether or not
    // the badge is shown.
    row.set_file_count(file_count_);
    row.edges_->set_lanes(lanes_);

    // A builder without badges clears them: a reused row must not keep another commit's refs.
    if (!annotations)
        row.set_annotations(nullptr);
    else if (annotations->can_update(row.annotations_.get()))
        annotations->update(*row.annotations_);
    else
        row.set_annotations(SP<commit_annotations_control>(
            static_cast<commit_annotations_control*>(annotations->create().get())));

    row.set_centre_child(create_or_update_child(centre_child.get(), row.centre_child_.get()));

    row.edges_->set_toggle(toggle);
    row.edges_->set_collapsed(collapsed);
    row.edges_->set_expandable(expandable);
    row.message_label_->set_attributes(theme_attribute::highlighted, highlighted, false);
}

// The file badge and the date label are created but not added to a parent. set_file_count()
// inserts the badge and on_layout() adds the date, each when it is needed, and both use the
// label's parent to tell whether it is shown.
commit_summary_control::commit_summary_control()
    : edges_(new commit_edges_control), file_annotation_(new label_with_border_control),
      message_label_(new label_with_indent_control("")), author_label_(new label_with_indent_control("")),
      time_label_(new label_control("")),
      message_row_(new linear_container_control(linear_container_control::row)),
      badge_line_(new line_container_control) {
    file_annotation_->set_class("file_annotation");
    message_label_->set_class("message_label");
    author_label_->set_class("author_label");
    time_label_->set_class("time_label");
    time_label_->set_layer(1);
    message_row_->insert_child(message_label_.get(), 0);
    // Only the message takes the spare room.
    message_row_->set_fill_children(1);
    message_row_->set_spacing(3);
    add_child(badge_line_.get());
    add_child(author_label_.get());
    add_child(message_row_.get());
    add_child(edges_.get());
}

// The local static is built on the first call, so it does not matter which source file's startup
// code asks first; the parent's record is obtained while this one is being built.
const control_class_info& commit_summary_control::class_record() {
    static const control_class_info record = make_class_record("commit_summary_control", property_table(),
                                                               &themed_container_control::class_record());
    return record;
}

const control_class_info& commit_summary_control::get_class_record() const {
    return class_record();
}

// The badge appears from two files up. Going from 1 to 3 inserts it after the message, 3 to 5 only
// changes its text, and 5 to 1 takes it out again.
void commit_summary_control::set_file_count(uint64_t count) {
    if (count == shown_file_count_)
        return;
    const bool shown = file_annotation_->parent() == message_row_.get();
    if (count > 1 && !shown)
        message_row_->insert_child(file_annotation_.get(), 1);
    else if (count <= 1 && shown)
        message_row_->remove_child(file_annotation_.get());
    file_annotation_->set_text(std::to_string(count));
    file_annotation_->set_tool_tip(std::to_string(count) + " modified files");
    shown_file_count_ = count;
}

void commit_summary_control::set_annotations(SP<commit_annotations_control> annotations) {
    if (annotations == annotations_)
        return;
    // The old badges must leave the line before annotations_ is overwritten, because that member
    // is how the row finds them.
    if (annotations_)
        badge_line_->remove_child(annotations_.get());
    annotations_ = std::move(annotations);
    if (annotations_)
        badge_line_->add_child(annotations_.get());
    measured_ = false;
    mark_layout_dirty();
}

// measured_ stays as it is, since the centred child has no part in either line's height.
void commit_summary_control::set_centre_child(SP<control> child) {
    if (replace_slot_child(*this, centre_child_, child.get()))
        mark_layout_dirty();
}

// Passes the change on with this row as the child, so that each ancestor can react in turn to a
// label that changed size.
void commit_summary_control::child_measure_changed(control*) {
    measured_ = false;
    mark_layout_dirty();
    if (parent())
        parent()->child_measure_changed(this);
}

// The cached heights were measured with the old theme's labels and badges.
void commit_summary_control::on_theme_changed() {
    measured_ = false;
}

void commit_summary_control::measure_lines(vec2 available) {
    const measure_result message = message_label_->measure(available);
    // A throwaway badge with a sample digit gives the height to reserve, so a row keeps its height
    // when its file count crosses from one to two. It has no parent, so the theme must be handed
    // to it before measuring.
    SP<label_with_border_control> badge(new label_with_border_control);
    badge->set_class("file_annotation");
    badge->set_text("0");
    badge->set_theme(theme());
    file_badge_size_ = badge->measure({0, 0}).preferred;
    const measure_result author = author_label_->measure(available);
    const measure_result time = time_label_->measure(available);
    commit_annotations_control* badges = annotations_.get();
    if (!badges) {
        if (!empty_annotations_)
            empty_annotations_ = SP<commit_annotations_control>(new commit_annotations_control);
        empty_annotations_->set_theme(theme());
        badges = empty_annotations_.get();
    }
    const measure_result refs = badges->measure(available);
    message_line_height_ = std::max(message.preferred.y, file_badge_size_.y);
    second_line_height_ = std::max({author.preferred.y, time.preferred.y, refs.minimum.y});
    measured_ = true;
}

measure_result commit_summary_control::measure(vec2 available) {
    if (!measured_)
        measure_lines(available);
    const rect& m = content_margin();
    const double gap = badge_line_->get_spacing();
    const double second_line =
        author_label_->measure(available).preferred.x + 2 * gap + badge_line_->measure(available).preferred.x;
    const double first_line = message_row_->measure(available).preferred.x;
    // With a graph of 40, lines of 220 and 180 and side margins of 5 each, the width is 40 + 220 +
    // 10 = 270. The graph counts in full here, although on_layout() caps the room it takes from
    // the texts.
    const vec2 size{edges_->graph_width() + std::max(second_line, first_line) + m.x0 + m.x1,
                    second_line_height_ + ui_scaled(1) + message_line_height_ + m.y0 + m.y1};
    return {size, size, size};
}

void commit_summary_control::on_layout() {
    // Names themed_control and not the direct base themed_container_control, as this method places
    // the children itself.
    themed_control::on_layout();
    if (!measured_)
        measure_lines({width(), height()});
    const rect& m = content_margin();
    const double s1 = ui_scaled(1);
    // The graph may push the texts aside by at most 30% of the inner width: 500 wide with margins
    // of 10 gives floor(0.3 * 480) = 144. This must be set before text_left reads it back.
    edges_->set_available_width(std::floor(0.3 * (width() - m.x0 - m.x1)));
    const double graph = edges_->graph_width();
    // The cell keeps its full graph width even beyond that cap; the excess lies beneath the texts.
    edges_->set_bounds({m.x0, 0, m.x0 + graph, height()});

    const double text_left = std::min(edges_->available_width(), graph) + m.x0 + s1;
    const double right = width() - m.x1;
    const double bottom = height() - m.y1;
    const double line1_bottom = m.y0 + message_line_height_;
    const double line2_top = line1_bottom + s1;
    const double line2_h = bottom - line2_top;
    const double avail = right - text_left;

    const vec2 message_size = message_row_->measure({avail, message_line_height_}).preferred;
    const vec2 author_size = author_label_->measure({avail, line2_h}).preferred;
    const double gap = badge_line_->get_spacing();
    // Negative when the author alone is wider than the line; the date then fails its test below
    // and any badges cut into the author's width.
    const double rest = avail - (author_size.x + gap);

    double badges_width = 0;
    if (annotations_)
        badges_width = annotations_->measure({rest, line2_h}).preferred.x;
    const double time_width = time_label_->measure({rest, line2_h}).preferred.x;
    // Either the badges or the date, never both.
    const bool show_time = rest > time_width && badges_width == 0;
    const bool time_shown = time_label_->parent() == badge_line_.get();
    if (show_time && !time_shown)
        badge_line_->add_child(time_label_.get());
    else if (!show_time && time_shown)
        badge_line_->remove_child(time_label_.get());
    // Measured only after the date was added or removed, since that changes what the line
    // contains.
    const vec2 line_size = badge_line_->measure({rest, line2_h}).preferred;

    // Badges take priority over the author. With 196 left and badges of 250, an author of 100
    // shrinks to 46; with badges of 320 it would fall to -24, so the label is hidden and the
    // badges start at text_left.
    double author_width = author_size.x;
    if (annotations_ && badges_width > rest)
        author_width -= badges_width - rest;
    double after_author = text_left;
    author_label_->set_visible(author_width > 0);
    if (author_width > 0) {
        const double x0 = std::ceil(text_left);
        // A label taller than the line is held at the line's top instead of rising into the
        // message.
        const double y0 = std::max(line2_top, line2_top + (line2_h - author_size.y) / 2);
        const double clip_right = std::min(right, text_left + author_size.x + gap);
        const rect target{x0, y0, std::min(x0 + author_width, clip_right),
                          std::min(y0 + author_size.y, bottom)};
        animate_bounds(*author_label_, target);
        after_author = target.x1;
    }

    // The tool tip is for a message line that wants more than its room; otherwise an empty text
    // replaces the tip of an earlier, narrower layout.
    message_label_->set_tool_tip(message_size.x > avail ? message_label_->text() : std::string());
    const rect message_target =
        clip_rect_to_size({text_left, m.y0, right, line1_bottom}, {avail, message_size.y});
    // Runs once, as the flag is cleared first. The row is moved out by its full width at once, and
    // two equal keyframes hold it there until 0.15 s, after which it travels to its place by 0.25
    // s.
    if (animate_in_) {
        animate_in_ = false;
        const rect shifted{message_target.x0 + width(), message_target.y0, message_target.x1 + width(),
                           message_target.y1};
        message_row_->set_bounds(shifted);
        auto slide = std::make_unique<bounds_animation>(*message_row_, 0);
        const double now = animation_time();
        slide->add_keyframe(now, shifted);
        slide->add_keyframe(now + slide_pause_seconds, shifted);
        slide->add_keyframe(now + slide_end_seconds, message_target);
        message_row_->add_animation(std::move(slide));
    } else {
        animate_bounds(*message_row_, message_target);
    }

    const double y = line2_top + (line2_h - line_size.y) / 2;
    // Right-aligned if it fits after the author: with right at 500 and the author ending at 200, a
    // line of 120 spans 380 to 500. One of 350 starts at 200 and is cut at 500.
    if (line_size.x <= right - after_author)
        badge_line_->set_bounds({right - line_size.x, y, right, std::min(y + line_size.y, bottom)});
    else
        badge_line_->set_bounds({after_author, y, std::min(after_author + line_size.x, right),
                                 std::min(y + line_size.y, bottom)});

    if (centre_child_) {
        // Centred on the whole row, margins and graph included, and snapped to avoid a blurred
        // icon between pixels.
        const vec2 size = centre_child_->measure({0, 0}).preferred;
        const double x = snap_round((width() - size.x) / 2);
        const double cy = snap_round((height() - size.y) / 2);
        centre_child_->set_bounds({x, cy, x + size.x, cy + size.y});
    }
}

// Without a commit the map is left as it was, so neither key can name another row's commit.
void commit_summary_control::add_context_variables(context_variable_map& map, const vec2*) {
    if (!commit_)
        return;
    map["commit"] = ostrel::to_hex(commit_->id);
    map["short_commit"] = ostrel::to_short_hex(commit_->id);
}
