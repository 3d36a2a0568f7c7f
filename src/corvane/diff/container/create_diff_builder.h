// The builder of one changed file's body: its image comparison, or its file-mode and description
// boxes above the diff container of its hunk boxes; and the callbacks through which every hunk and
// line action reaches the page.
#pragma once

#include "corvane/browse/model/file_diff_style.h"
#include "corvane/diff/hunk/hunk_actions_handler.h"
#include "corvane/diff/image/image_diff_style.h"
#include "corvane/lexed/display/lexed_diff.h"
#include "corvane/operations/commands/diff_selection.h"
#include "corvane/operations/commands/file_diff_key.h"
#include "ostrel/objects/object_id.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class control_builder;
class text_control_environment;
class timer_scheduler;

// Each callback may be empty: an empty one removes the button or action that would call it.
// Stage or unstage the given lines.
using diff_stage_callback =
    std::function<void(const file_diff_key&, const std::vector<diff_line_bounds>&, resize_delay_action)>;
// Discard the given lines.
using diff_discard_callback =
    std::function<void(const file_diff_key&, const std::vector<diff_line_bounds>&, prompt_message_type)>;
// Revert the given lines of a commit.
using diff_revert_callback = std::function<void(const file_diff_key&, const std::vector<diff_line_bounds>&)>;
// Take the given lines of a commit.
using diff_cherry_pick_callback =
    std::function<void(const file_diff_key&, const std::vector<diff_line_bounds>&)>;
// Set the index entry of path to the id and file-mode kind (stage or unstage a mode change).
using diff_file_mode_callback = std::function<void(const ostrel::object_id& id, file_mode_kind mode_kind,
                                                   const std::string& path, resize_delay_action)>;
// Show the history of the given lines.
using diff_history_callback = std::function<void(const std::vector<diff_line_bounds>&)>;
// Show line_count more (negative: fewer) unchanged lines at one edge of the change with that index.
using diff_expand_context_callback =
    std::function<void(const file_diff_key&, uint64_t change_index, int32_t line_count, bool above)>;
// Request the diff again without the automatic size limit.
using diff_load_callback = std::function<void()>;
// Store a new image comparison style.
using diff_image_style_callback = std::function<void(image_diff_style)>;
// Switch the file between only its modified hunks and the entire file.
using diff_entire_file_callback =
    std::function<void(const ostrel::object_id& old_id, const ostrel::object_id& new_id)>;

// context_text is kept by every diff text control of the file; environment serves every text
// control and timers the confirmation buttons; both must outlive the controls built. The caller
// owns the result.
std::unique_ptr<control_builder> create_diff_builder(
    std::string context_text, const file_diff_key& key, const file_diff& diff, file_diff_style style,
    image_diff_style image_style, text_control_environment& environment, timer_scheduler& timers,
    diff_stage_callback stage, diff_discard_callback discard, diff_revert_callback revert,
    diff_cherry_pick_callback cherry_pick, diff_file_mode_callback file_mode, diff_history_callback history,
    diff_expand_context_callback expand_context, diff_load_callback load_diff,
    diff_image_style_callback image_style_changed, diff_entire_file_callback entire_file);
