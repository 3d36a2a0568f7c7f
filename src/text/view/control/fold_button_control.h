// The button of one foldable line in a text control's gutter: its click folds or unfolds the
// line's region. Theme attribute "expanded" while the region is not folded.
#pragma once

#include "text/storage/records/text_region.h"
#include "ui/controls/tree/control_animation.h"
#include "ui/widgets/buttons/button_control.h"

class skyline_text_control;

class fold_button_control final : public button_control {
public:
    explicit fold_button_control(skyline_text_control* owner) : owner(owner) {}

    // "fold_button_control" (parent "button_control").
    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override;

    skyline_text_control* owner;
    // b is -1 until the end of the fold is known.
    text_region region{0, -1, -1.0};

protected:
    ~fold_button_control() override = default;
};

// Drives the fade of a text control's fold buttons on the animation clock.
class fold_button_animation final : public control_animation {
public:
    explicit fold_button_animation(skyline_text_control* owner) : owner_(owner) {}
    substring animated_property_name() const override { return substring("fold_button_animation"); }
    bool advance(double time) override;

private:
    skyline_text_control* owner_;
};

// The theme attribute of a button whose region is not folded.
inline constexpr uint64_t fold_button_expanded = 0x10;
