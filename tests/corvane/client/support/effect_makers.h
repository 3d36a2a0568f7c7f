// Short ways to write the effects a test page emits.
#pragma once

#include "corvane/browse/effects/app_effect.h"
#include "corvane/client/effects/control_selector.h"

#include <optional>

// The counter page's controls stand in for three of the page's targets; the tab fixture installs
// test_page_controls, which maps them by the counter page's classes.
inline constexpr page_control counter_button_target = page_control::commit_table;
inline constexpr page_control counter_label_target = page_control::details_panel;
// Names a class no control of the counter page has.
inline constexpr page_control unmatched_target = page_control::location_bar_tree;

inline std::optional<control_selector> test_page_controls(page_control target) {
    switch (target) {
    case counter_button_target:
        return control_selector{"counter_button"};
    case counter_label_target:
        return control_selector{"counter_label"};
    default:
        return control_selector{"no_such_class"};
    }
}

inline app_effect repository_run_effect(std::string text) {
    return {repository_effect{repository_run{std::move(text), {}}}};
}

inline app_effect control_on(control_effect_kind kind, page_control target) {
    control_effect effect;
    effect.kind = kind;
    effect.target = target;
    return {std::move(effect)};
}

inline app_effect confirm_effect(std::string title, std::function<void()> on_confirm) {
    return {dialog_effect{dialog_confirm{"Sure?", std::move(title), "Do it", std::move(on_confirm)}}};
}
