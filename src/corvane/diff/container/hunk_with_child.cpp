// Building the mode-change and description boxes.
#include "corvane/diff/container/hunk_with_child.h"

#include "corvane/diff/file/file_diff_header.h"
#include "text/builders/fields/text_builder.h"
#include "ui/builders/containers/linear_container_builder.h"
#include "ui/builders/containers/scroll_area_builder.h"
#include "ui/builders/containers/simple_container_builders.h"
#include "ui/builders/controls/button_builders.h"
#include "ui/builders/controls/label_builders.h"
#include "ui/controls/containers/linear_container_control.h"

// Only builders are put together here, no controls: each part is moved into the one that holds it,
// and the returned column owns them all, so the caller's button and child are spent after the
// call.
std::unique_ptr<control_builder> create_hunk_with_child(std::unique_ptr<control_builder> button,
                                                        std::string label,
                                                        std::unique_ptr<control_builder> child) {
    auto title =
        std::make_unique<themed_container_builder>(std::make_unique<label_builder>(std::move(label)));
    title->theme_class = "hunk_label_container";
    auto header =
        std::make_unique<file_diff_header_builder>(std::move(title), nullptr, "file_diff_hunk_header");
    // The header's right action is filled in either case. The filler has an empty click function
    // and wears the same theme class as the hunk buttons, so both kinds of header are styled
    // alike.
    if (!button) {
        auto placeholder = std::make_unique<button_builder>("...", [] {});
        placeholder->theme_class = "button_control hunk_button";
        placeholder->visibility = visibility_hidden;
        button = std::move(placeholder);
    }
    header->right_action = std::move(button);
    auto column = std::make_unique<linear_container_builder>(linear_container_control::column);
    column->theme_class = "file_diff_hunk_container";
    column->add(std::move(header));
    column->add(std::move(child));
    return column;
}

// The field borrows the environment by address, so the environment must outlive the builder, while
// the text is moved in.
std::unique_ptr<control_builder> hunk_description_builder(text_control_environment& environment,
                                                          std::string text) {
    auto field = std::make_unique<text_builder>(&environment, std::move(text));
    field->read_only = true;
    field->settings_file = "File Mode.velvane-settings";
    field->second_settings_file = "File Mode - Theme.velvane-settings";
    field->sync_text = true;
    // The field leaves vertical scrolling to the scroll area that is wrapped around it below.
    field->scrolls_vertically = false;
    auto area = std::make_unique<scroll_area_builder>(std::move(field));
    area->theme_class = "hunk_description_container";
    return area;
}
