// The small button that closes a tab, tinted on one layer from an accent colour.
#pragma once

#include <cstdint>

#include "core/base/color.h"
#include "ui/widgets/buttons/button_control.h"

// Main thread. Class record "tab_close_button" (parent "button_control") with "accent_tint_index"
// and "accent_tint_modifier".
class tab_close_button : public button_control {
public:
    // `accent`: the base colour, fixed for the button's life.
    explicit tab_close_button(rgba8 accent = rgba8{0});

    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override;

    // 0 to 3 picks the layer that gets the tint; negative: none.
    int32_t accent_tint_index() const { return accent_tint_index_; }
    void set_accent_tint_index(int32_t index);
    rgba8 accent_tint_modifier() const { return accent_tint_modifier_; }
    void set_accent_tint_modifier(rgba8 modifier);

protected:
    ~tab_close_button() override = default;

private:
    void update_accent_tint();

    rgba8 accent_;
    int32_t accent_tint_index_ = -1;
    rgba8 accent_tint_modifier_{0};
};
