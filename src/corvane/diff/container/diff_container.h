// The column of a file's hunk boxes: rebuilt all at once when the diff, its revision or the style
// changes, kept as it is otherwise, and keeping the reader's place when the file switches between
// its modified hunks and the entire file.
#pragma once

#include "corvane/diff/container/create_diff_builder.h"
#include "ui/builders/protocol/control_builder.h"
#include "ui/controls/containers/linear_container_control.h"

#include <cstdint>
#include <functional>
#include <memory>

// Makes the control of one hunk box.
using diff_hunk_factory = std::function<SP<control>(const std::shared_ptr<lexed_diff>& diff,
                                                    size_t hunk_index, file_diff_style style)>;

// Main thread.
class diff_container_control : public linear_container_control {
public:
    diff_container_control() : linear_container_control(column) {}

    std::shared_ptr<lexed_diff> diff;
    file_diff_key key;
    file_diff_style style = file_diff_style::inline_hunks;
    uint64_t revision = 0;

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

protected:
    ~diff_container_control() override = default;

private:
    bool entire_file_ = false;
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

    SP<control> create() override;
    // Rebuilds every hunk box unless the key, the diff object, its revision and the style are the
    // ones the control shows (and it shows some).
    void update(control& existing) override;
    // Only a container made for the same key.
    bool can_update(control* existing) override;
};

// The number of hunk boxes the diff shows in the style.
size_t diff_hunk_count(const lexed_diff& diff, file_diff_style style);
