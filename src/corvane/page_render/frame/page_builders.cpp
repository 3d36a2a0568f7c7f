// The labelled check box row, the loading indicator and the invisible placeholder control.
#include "corvane/page_render/frame/page_builders.h"

#include "ui/builders/containers/linear_container_builder.h"
#include "ui/builders/controls/icon_builders.h"
#include "ui/builders/controls/label_builders.h"
#include "ui/builders/controls/loading_indicator.h"
#include "ui/builders/controls/small_builders.h"
#include "ui/builders/controls/tab_builders.h"
#include "ui/controls/containers/linear_container_control.h"
#include "ui/controls/tree/control.h"

#include <typeinfo>

namespace {

// The labels call the change function with the state the row was built with: the model decides
// what a click means, as it does for the box itself.
std::unique_ptr<control_builder> checkbox_link(std::string text, bool checked, bool disabled,
                                               std::function<bool(bool)> on_change) {
    return std::make_unique<link_label_builder>(std::move(text), [checked, disabled, on_change] {
        if (!disabled && on_change)
            on_change(checked);
    });
}

} // namespace

std::unique_ptr<control_builder> render_checkbox(bool checked, std::function<bool(bool)> on_change,
                                                 std::string label, std::string help, bool disabled) {
    auto label_link = checkbox_link(std::move(label), checked, disabled, on_change);
    auto help_link = checkbox_link(std::move(help), checked, disabled, on_change);
    static_cast<link_label_builder&>(*help_link).theme_class = "label_control merge_helper_help_text_label";
    auto box = std::make_unique<checkbox_builder>(checked, std::move(on_change));
    box->disabled = disabled;

    auto row = std::make_unique<linear_container_builder>(linear_container_control::row);
    row->add(std::move(box));
    row->add(std::move(label_link));
    row->add(std::move(help_link));
    row->focus_index = 0;
    return row;
}

std::unique_ptr<control_builder> render_loading_indicator() {
    return make_loading_indicator();
}

std::unique_ptr<control_builder> render_failed_read_message(std::string heading, std::string error) {
    auto column = std::make_unique<linear_container_builder>(linear_container_control::column);
    column->theme_class = "failed_read_container";
    auto title = std::make_unique<label_builder>(std::move(heading));
    title->theme_class = "label_control";
    // Left-aligned: an error naming a long path keeps its beginning in view.
    auto reason = std::make_unique<label_builder>(std::move(error));
    reason->theme_class = "label_control failed_label";
    column->add(std::move(title));
    column->add(std::move(reason));
    return column;
}

std::unique_ptr<linear_container_builder> make_loading_indicator() {
    return loading_indicator_builder();
}

SP<control> noop_builder::make() {
    SP<control> made(new control);
    made->set_visible(false);
    return made;
}

bool noop_builder::accepts(control* existing) {
    return existing && typeid(*existing) == typeid(control);
}
