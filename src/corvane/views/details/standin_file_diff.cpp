// Temporary stand-ins for the file diff frame and the diff body.
#include "corvane/views/details/standin_file_diff.h"

#include "corvane/diff/container/create_diff_builder.h"
#include "ui/builders/containers/linear_container_builder.h"
#include "ui/builders/controls/button_builders.h"
#include "ui/builders/controls/label_builders.h"
#include "ui/controls/containers/linear_container_control.h"

// Composes ready-made builders into plain rows and columns and shares no state between its
// functions. A caller builds the title, passes it with any counts and button to the header row,
// then passes that row with a body to the column here. Each piece arrives as a unique_ptr and is
// moved into its container, so the caller cannot use it again. When collapsed, neither body nor
// loading body is added, and both are destroyed on return.
std::unique_ptr<control_builder> standin_file_diff(std::unique_ptr<control_builder> header,
                                                   std::unique_ptr<control_builder> body, bool collapsed,
                                                   std::unique_ptr<control_builder> loading_body,
                                                   const char* theme_class) {
    auto column = std::make_unique<linear_container_builder>(linear_container_control::column);
    column->theme_class = theme_class;
    column->add(std::move(header));
    if (!collapsed)
        column->add(body ? std::move(body) : std::move(loading_body));
    return column;
}

// Children are added in the order they appear from left to right: disclosure button, title,
// deleted count, inserted count, button. Absent optional parts are skipped and leave no empty
// slot.
std::unique_ptr<control_builder> standin_file_diff_header(std::unique_ptr<control_builder> title,
                                                          std::function<void(bool)> on_toggle,
                                                          const char* theme_class,
                                                          std::unique_ptr<control_builder> deleted_count,
                                                          std::unique_ptr<control_builder> inserted_count,
                                                          std::unique_ptr<control_builder> button) {
    auto row = std::make_unique<linear_container_builder>(linear_container_control::row);
    row->theme_class = theme_class;
    if (on_toggle) {
        // The callback is copied into the press handler, which outlives this call. It receives
        // false on each press, so the handler tells the receiver that a press happened and not
        // which state to take.
        auto disclosure = std::make_unique<button_builder>(std::string(), [on_toggle] { on_toggle(false); });
        disclosure->theme_class = "disclosure_button_control";
        row->add_centred(std::move(disclosure));
    }
    // The title is the expanding child, which keeps the counts and the button at the far end of
    // the row.
    row->add_expanding_centred(std::move(title));
    if (deleted_count)
        row->add_centred(std::move(deleted_count));
    if (inserted_count)
        row->add_centred(std::move(inserted_count));
    if (button)
        row->add_centred(std::move(button));
    return row;
}

std::unique_ptr<control_builder> standin_renamed_title(const std::string& old_path,
                                                       const std::string& new_path) {
    // Both paths share one label, so when space runs out the text is shortened as a whole and not
    // per path.
    auto label = std::make_unique<eliding_label_builder>(old_path + " \u2192 " + new_path);
    label->theme_class = "renamed_title";
    return label;
}

// Reads only the line counts. The other parameters are unnamed and the callbacks are dropped, so
// this body offers no hunk, history or image actions.
std::unique_ptr<control_builder>
create_diff_builder(std::string, const file_diff_key&, const file_diff& diff, file_diff_style,
                    image_diff_style, text_control_environment&, timer_scheduler&, diff_stage_callback,
                    diff_discard_callback, diff_revert_callback, diff_cherry_pick_callback,
                    diff_file_mode_callback, diff_history_callback, diff_expand_context_callback,
                    diff_load_callback, diff_image_style_callback, diff_entire_file_callback) {
    // A missing inner diff counts as zero. With 3 deleted and 5 inserted lines the label reads "8
    // changed lines"; an edited line that is recorded as both deleted and inserted counts twice.
    const uint64_t lines = diff.diff ? diff.diff->deleted_line_count + diff.diff->inserted_line_count : 0;
    auto label = std::make_unique<label_builder>(std::to_string(lines) + " changed lines");
    label->theme_class = "label_control";
    return label;
}
