// Temporary: the body of a delivered diff as its count of changed lines, until the diff container
// that builds the real body is merged.
#include "corvane/diff/container/create_diff_builder.h"
#include "ui/builders/controls/label_builders.h"

std::unique_ptr<control_builder>
create_diff_builder(std::string, const file_diff_key&, const file_diff& diff, file_diff_style,
                    image_diff_style, text_control_environment&, timer_scheduler&, diff_stage_callback,
                    diff_discard_callback, diff_revert_callback, diff_cherry_pick_callback,
                    diff_file_mode_callback, diff_history_callback, diff_expand_context_callback,
                    diff_load_callback, diff_image_style_callback, diff_entire_file_callback) {
    const uint64_t lines = diff.diff ? diff.diff->deleted_line_count + diff.diff->inserted_line_count : 0;
    auto label = std::make_unique<label_builder>(std::to_string(lines) + " changed lines");
    label->theme_class = "label_control";
    return label;
}
