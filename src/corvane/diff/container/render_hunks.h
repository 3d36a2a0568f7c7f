// The hunk boxes of a text diff: one hunk shown inline or side by side, with its label, the
// entire-file switch, its action buttons wired to the file's callbacks, its read-only panes and
// the edges that drag more unchanged lines into view.
#pragma once

#include "corvane/diff/container/create_diff_builder.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class control;
class hunk_container;
class text_control_environment;
class timer_scheduler;

// The file's callbacks that its hunks use; any may be empty.
struct hunk_callbacks {
    diff_stage_callback stage;
    diff_discard_callback discard;
    diff_revert_callback revert;
    diff_cherry_pick_callback cherry_pick;
    diff_history_callback history;
    diff_expand_context_callback expand_context;
    diff_entire_file_callback entire_file;
};

// Where each hunk of a diff starts in the entire file, counted once for all of its hunks rather
// than over the earlier hunks for each one.
class hunk_offsets {
public:
    int64_t inline_offset(const lexed_diff& diff, size_t hunk_index);
    int64_t side_by_side_offset(const lexed_diff& diff, size_t hunk_index);

private:
    void refresh(const lexed_diff& diff);

    const lexed_diff* diff_ = nullptr;
    uint64_t revision_ = 0;
    std::vector<int64_t> inline_;
    std::vector<int64_t> side_by_side_;
};

// What every hunk of one file shares.
struct hunk_context {
    int64_t largest_line = 0; // the file's largest 0-based line number
    std::string context_text;
    file_diff_key key;
    text_control_environment* environment = nullptr;
    timer_scheduler* timers = nullptr;
    hunk_callbacks callbacks;
    // Shared by the hunks of one render; none: each hunk counts its own offset.
    std::shared_ptr<hunk_offsets> offsets;
};

SP<hunk_container> render_inline_hunk(const std::shared_ptr<lexed_diff>& diff, size_t hunk_index,
                                      const hunk_context& context);
SP<hunk_container> render_side_by_side_hunk(const std::shared_ptr<lexed_diff>& diff, size_t hunk_index,
                                            const hunk_context& context);

// A button of the entire-file switch: its icon's tool tip says what a click does, and it looks
// selected while the entire file shows. A click anchors the nearest diff container at the hunk,
// then asks the page to switch.
SP<control> create_full_context_button(const diff_entire_file_callback& entire_file, const file_diff_key& key,
                                       size_t hunk_index, bool entire);

// Lets the hunk box's edges show more unchanged lines: nothing without the callback or when the
// new side has fewer than 3 lines.
void setup_context_lines_dragging(hunk_container& box, const file_diff_key& key, const lexed_diff& diff,
                                  size_t hunk_index, const diff_expand_context_callback& expand_context,
                                  std::function<double()> line_height);

// The largest entry of the last old and last new line numbers of every inline hunk, or 0.
int64_t largest_line_number(const lexed_diff& diff);

// The display line of the entire-file layout at which the hunk begins: its first new-side line
// plus the rows without a new-side line in every earlier hunk.
int64_t inline_line_offset(const lexed_diff& diff, size_t hunk_index);
int64_t side_by_side_line_offset(const lexed_diff& diff, size_t hunk_index);
