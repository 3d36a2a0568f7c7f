// One row of the commit history: the message's first line above, the author and either the ref
// badges or the date below, beside the commit graph cell painted beneath the texts.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "corvane/browse/history/history_lanes.h"
#include "corvane/views/history/commit_annotations.h"
#include "ui/builders/protocol/control_builder.h"
#include "ui/controls/containers/themed_container_control.h"

struct commit_summary;
class commit_edges_control;
class label_control;
class label_with_border_control;
class label_with_indent_control;
class line_container_control;
class linear_container_control;

class commit_summary_builder : public basic_control_builder {
public:
    // The commit is null for the uncommitted-changes row and the terminator row.
    commit_summary_builder(const commit_summary* commit, std::string author_text, std::string date_text,
                           std::string date_tool_tip, std::string message_text, uint64_t file_count,
                           const history_row_lanes& lanes);

    std::unique_ptr<commit_annotations_builder> annotations;
    // A child centred in the row (the terminator's icon), or none.
    std::unique_ptr<control_builder> centre_child;
    // Expands or collapses a merge commit's further parents.
    std::function<void()> toggle;
    bool expandable = false;
    bool collapsed = false;
    // The message slides in when the row is first shown.
    bool animate_in = false;
    // The row's commit is HEAD's.
    bool highlighted = false;
    // Replace the message and author labels' classes when set (static texts).
    const char* message_class = nullptr;
    const char* author_class = nullptr;

    void update(control& existing) override;

protected:
    SP<control> make() override;
    bool accepts(control* existing) override;

private:
    const commit_summary* commit_;
    std::string author_text_;
    std::string date_text_;
    std::string date_tool_tip_;
    std::string message_text_;
    uint64_t file_count_;
    history_row_lanes lanes_;
};

// Main thread. Children in list order: the badge line, the author, the message row, the graph
// (painted first, beneath the texts), then the centred child when there is one.
class commit_summary_control : public themed_container_control {
public:
    commit_summary_control();

    // "commit_summary_control" (parent "themed_container_control"), no properties of its own.
    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override;

    const commit_summary* commit() const { return commit_; }
    commit_edges_control& edges() { return *edges_; }
    label_with_indent_control& message_label() { return *message_label_; }
    label_with_indent_control& author_label() { return *author_label_; }
    label_control& time_label() { return *time_label_; }
    label_with_border_control& file_annotation() { return *file_annotation_; }
    linear_container_control& message_row() { return *message_row_; }
    line_container_control& badge_line() { return *badge_line_; }
    // The ref badges, or null.
    commit_annotations_control* annotations() const { return annotations_.get(); }
    control* centre_child() const { return centre_child_.get(); }
    uint64_t shown_file_count() const { return shown_file_count_; }

    // The row's width: the graph, then the wider of the two lines; its height: both lines.
    measure_result measure(vec2 available) override;
    void on_layout() override;
    void child_measure_changed(control* child) override;
    void on_theme_changed() override;
    // "commit" (40 hexadecimal digits) and "short_commit" when the row has a commit.
    void add_context_variables(context_variable_map& map, const vec2* point) override;

protected:
    ~commit_summary_control() override = default;

private:
    friend class commit_summary_builder;

    void set_file_count(uint64_t count);
    void set_annotations(SP<commit_annotations_control> annotations);
    void set_centre_child(SP<control> child);
    void measure_lines(vec2 available);

    const commit_summary* commit_ = nullptr;
    SP<commit_edges_control> edges_;
    SP<label_with_border_control> file_annotation_;
    SP<label_with_indent_control> message_label_;
    SP<label_with_indent_control> author_label_;
    SP<label_control> time_label_;
    SP<linear_container_control> message_row_;
    SP<line_container_control> badge_line_;
    SP<commit_annotations_control> annotations_;
    // Stands in for missing badges when the second line's height is measured.
    SP<commit_annotations_control> empty_annotations_;
    SP<control> centre_child_;
    uint64_t shown_file_count_ = 0;
    bool animate_in_ = false;
    bool measured_ = false;
    double message_line_height_ = 0;
    double second_line_height_ = 0;
    vec2 file_badge_size_;
};
