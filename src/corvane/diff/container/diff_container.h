// The column of a file's hunk boxes: rebuilt all at once when the diff, its revision or the style
// changes, kept as it is otherwise, and keeping the reader's place when the file switches between
// its modified hunks and the entire file. A file of thousands of hunks would take seconds to build
// whole, so only the boxes in and near the view are built; the others wait as placeholders of
// their estimated height until the view or the keyboard focus reaches them.
#pragma once

#include "corvane/diff/container/create_diff_builder.h"
#include "corvane/diff/file/shared_parts.h"
#include "ui/builders/protocol/control_builder.h"
#include "ui/controls/containers/linear_container_control.h"

#include <cstdint>
#include <functional>
#include <memory>

// Makes the control of one hunk box.
using diff_hunk_factory = std::function<SP<control>(const std::shared_ptr<lexed_diff>& diff,
                                                    size_t hunk_index, file_diff_style style)>;

class hunk_placeholder;

// Main thread. Its children are one per hunk, in order: the hunk's box, or a hunk_placeholder.
class diff_container_control : public linear_container_control, public scroll_data_source::subscriber {
public:
    diff_container_control() : linear_container_control(column) {}

    std::shared_ptr<lexed_diff> diff;
    file_diff_key key;
    file_diff_style style = file_diff_style::inline_hunks;
    uint64_t revision = 0;
    // Of the last render: the boxes built later carry its callbacks.
    diff_hunk_factory hunk_factory;

    // Where the reader was before a switch of the entire-file view, restored after the rebuild:
    // the hunk box, the display line of its text and where that line stood below the view's top.
    bool anchor_pending = false;
    int32_t anchor_hunk = 0;
    int64_t anchor_line = 0;
    vec2 anchor_offset;

    bool entire_file() const { return entire_file_; }
    // Stores the flag; a change inside a scroll area records the anchor from the hunk boxes still
    // shown. Leaving the entire file anchors the hunk of the new diff nearest the line in the middle
    // of the view; entering it anchors the first line of the hunk box at anchor_hunk.
    void set_entire_file(bool entire_file);
    // Scrolls the recorded line back to its place, focuses its hunk box and clears the anchor.
    void restore_anchor();

    // Replaces every child by the hunks of diff in style: the first boxes built at once, the others
    // as placeholders.
    void rebuild_hunks();
    // The box of the hunk, built now in its placeholder's place when it was not; none past the end
    // or when the factory makes none.
    control* hunk_box(size_t index);
    // Builds the placeholder's box, moves the focus into it and scrolls it into view.
    void focus_built_hunk(hunk_placeholder& placeholder);
    // The hunks whose boxes exist.
    size_t built_hunk_count() const { return built_; }

    // Lays the column out, builds the placeholders in and near the view and lays out again.
    void on_layout() override;
    void on_ancestors_changed() override;
    // A view that reaches placeholders lays the column out again, which builds them.
    void visible_rect_changed(const rect& visible) override;

protected:
    ~diff_container_control() override = default;

private:
    // A stretch of the column in its own coordinates, and where the view's top lies in it.
    struct hunk_band {
        double top;
        double bottom;
        double view_top;
    };
    // The part of the column whose hunks are built: the view and one view's height above and
    // below it; the whole column outside a scroll area.
    hunk_band wanted_band() const;
    // Whether a placeholder with room lies in the band.
    bool placeholder_in(const hunk_band& band) const;
    // The estimated height of a hunk's box: its rows at the line height of the built boxes plus
    // their header and edges.
    double estimated_height(size_t index) const;
    // Learns the line height and the header and edges from the first built box with lines, and
    // gives every placeholder its new estimate.
    void learn_estimate();

    bool entire_file_ = false;
    viewport_subscription followed_;
    size_t built_ = 0;
    bool estimate_learnt_ = false;
    double line_height_ = 17;
    double box_frame_ = 40;
    // A placeholder that handed its focus on stays alive until the focus walk that reached it ends.
    SP<control> retired_placeholder_;
};

class diff_container_builder : public basic_control_builder {
public:
    diff_container_builder(std::shared_ptr<lexed_diff> diff, diff_hunk_factory hunk_factory,
                           file_diff_key key, file_diff_style style);

    std::shared_ptr<lexed_diff> diff;
    diff_hunk_factory hunk_factory;
    file_diff_key key;
    file_diff_style style;
    uint64_t revision;

    // Rebuilds every hunk box unless the key, the diff object, its revision and the style are the
    // ones the control shows (and it shows some).
    void update(control& existing) override;

protected:
    SP<control> make() override;
    // Only a container made for the same key.
    bool accepts(control* existing) override;
};

// The number of hunk boxes the diff shows in the style.
size_t diff_hunk_count(const lexed_diff& diff, file_diff_style style);
