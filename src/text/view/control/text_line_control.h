// text_line_control: the themed frame of a single-line text input. It holds the text control in a
// scroll area, lets the theme tint the view's colours and choose its font, and marks the text
// control "highlighted" while it has the focus.
#pragma once

#include "core/base/color.h"
#include "text/view/control/skyline_text_control.h"
#include "ui/controls/containers/themed_container_control.h"
#include "ui/controls/fonts/font_descriptor.h"

#include <cstdint>
#include <string>

struct view_settings;

// The theme's tints of a text view: "color_scheme_tint", then "color_scheme_tint_2" over it, each a
// packed colour (0: none). They go into the view's own copy of the scheme's colours, and come out
// again only while that copy still holds what the tint put there.
class skyline_tinter {
public:
    virtual ~skyline_tinter() = default;

    rgba8 tint;
    rgba8 tint_2;
    bool tint_applied() const { return tint_applied_; }

protected:
    // The record whose scheme colours are tinted.
    virtual view_settings& color_state() = 0;
    void apply_tint();
    void remove_tint();
    color blend_tints(color base) const;

private:
    bool tint_applied_ = false;
    std::string tinted_scheme_;
    color tinted_background_;
    color saved_background_;
    color saved_selection_;
    color saved_inactive_selection_;
};

// Main thread. Class record "text_line_control" (parent "themed_container_control") with
// "color_scheme_tint", "color_scheme_tint_2" and the "font." entries; setting them only stores the
// value, which takes effect when the theme's rules have been applied.
class text_line_control : public themed_container_control, public skyline_tinter {
public:
    explicit text_line_control(SP<skyline_text_control> text);

    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override;

    skyline_text_control& text_control() const { return *text_; }
    // Follows another text control (when the frame's content was replaced): the old one gets its
    // untinted colours back and is let go; the new one is tinted and given the theme's font.
    void set_text_control(SP<skyline_text_control> text);
    font_descriptor& font() { return font_; }

    // Tints again and moves the theme's font into the view's own settings.
    void on_theme_properties_applied() override;
    void on_focus_gained() override;
    void on_focus_lost() override;

protected:
    ~text_line_control() override;
    view_settings& color_state() override;

private:
    // After every change notification of the view: its colours start untinted again.
    void retint();
    // The view's background becomes the frame's tint, which picks its lightness attribute.
    void update_backdrop();
    void apply_theme_font();
    bool tinted() const { return tint.value != 0 || tint_2.value != 0; }

    SP<skyline_text_control> text_;
    font_descriptor font_;
};

// The frame around c, with c in a scroll area that neither sticks to the top nor the bottom and
// scrolls both ways.
SP<text_line_control> new_text_line_control(SP<skyline_text_control> c);
