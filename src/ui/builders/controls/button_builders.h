// Builders of buttons: text or content buttons, toggle buttons and icon-only buttons.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ui/builders/protocol/control_builder.h"
#include "ui/widgets/buttons/button_control.h"

class button_builder : public basic_control_builder {
public:
    button_builder(std::string text, std::function<void()> callback);
    button_builder(std::string text, button_control::click_callback callback);
    button_builder(std::unique_ptr<control_builder> content, std::function<void()> callback);

    // Used instead of a text label when set.
    std::unique_ptr<control_builder> content;
    std::string text;
    button_control::click_callback on_click;
    std::string tool_tip;
    // Not copied; the button shows its key binding in the tool tip.
    const char* command_name = nullptr;
    uint8_t release_after_click = 1;
    uint64_t add_attributes = 0;
    // Cleared before add_attributes is set; bits in neither mask are left alone.
    uint64_t keep_out_attributes = 0;

    void update(control& existing) override;

protected:
    SP<control> make() override;
    bool accepts(control* existing) override;
};

class toggle_button_builder : public button_builder {
public:
    // side non-zero: the right half of a pair.
    toggle_button_builder(int32_t side, std::string text, std::function<void()> callback);

    uint8_t selected = 0;

    void update(control& existing) override;

protected:
    bool accepts(control* existing) override;
};

// An icon-only button: a button whose first child is a themed control of the icon's class.
class icon_button_builder : public basic_control_builder {
public:
    icon_button_builder(const char* icon_class, std::function<void()> callback);
    icon_button_builder(const char* icon_class, button_control::click_callback callback);

    const char* icon_class = nullptr;
    std::function<void()> on_click;
    // Used instead of on_click when set: the click with its modifier keys.
    button_control::click_callback on_click_with_modifiers;
    std::string tool_tip;
    const char* command_name = nullptr;
    uint64_t add_attributes = 0;
    uint64_t keep_out_attributes = 0;

    void update(control& existing) override;

protected:
    SP<control> make() override;
    bool accepts(control* existing) override;
};

// The shared last steps of the button builders: the tool tip's command and the two masks.
void apply_button_attributes(control& c, uint64_t keep_out, uint64_t add);
std::optional<std::string> tool_tip_command_of(const char* command_name);
