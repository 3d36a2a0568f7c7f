// The page's targets as the classes of the controls the render makes for them.
#include "corvane/page_render/frame/page_controls.h"

std::optional<control_selector> page_control_selector(page_control target) {
    // No default: a new target fails the build here until it names its control.
    switch (target) {
    case page_control::commit_table:
        return control_selector{"commit_table"};
    case page_control::commit_message_container:
        return control_selector{"commit_message_container"};
    case page_control::details_panel:
        return control_selector{"details_panel"};
    case page_control::location_bar_tree:
        return control_selector{"location_bar_tree"};
    case page_control::table_of_contents:
        return control_selector{"table_of_contents"};
    case page_control::table_of_contents_filter:
        return control_selector{"skyline_text_control filter_input table_of_contents_filter"};
    case page_control::locations_filter:
        return control_selector{"skyline_text_control filter_input locations_filter"};
    case page_control::recent_commit_messages_button:
        return control_selector{"recent_commit_messages icon_options_dropdown"};
    }
    return std::nullopt;
}
