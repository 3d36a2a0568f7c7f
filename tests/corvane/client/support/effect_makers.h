// Short ways to write the effects a test page emits.
#pragma once

#include "corvane/browse/effects/app_effect.h"

inline app_effect repository_run_effect(std::string text) {
    return {repository_effect{repository_run{std::move(text), {}}}};
}

inline app_effect control_on(control_effect_kind kind, std::string words) {
    control_effect effect;
    effect.kind = kind;
    effect.selector.class_words = std::move(words);
    return {std::move(effect)};
}

inline app_effect confirm_effect(std::string title, std::function<void()> on_confirm) {
    return {dialog_effect{dialog_confirm{"Sure?", std::move(title), "Do it", std::move(on_confirm)}}};
}
