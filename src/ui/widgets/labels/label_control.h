// One line of text in a themed font and colour, with an optional drop shadow, an opacity, a fade-out
// of text that does not fit, and an optional tool tip.
#pragma once

#include <memory>
#include <string>

#include "core/base/color.h"
#include "platform/fx_font.h"
#include "ui/controls/fonts/font_descriptor.h"
#include "ui/controls/tree/control.h"

class control_class_info;
class theme;
struct px_font;

// The base size "rem" font sizes of a label's font resolve against: the label's own when set, else
// its theme's (which notes that it was asked), else 11.
float label_rem_base(const control& owner, float own_base_size);
// Gives the font the theme's option word (0 without one); answers whether the font changed since
// the owner last looked, clearing the mark.
bool take_theme_font_style(font_descriptor& font, const theme* t);
// Italic glyphs lean past their advance: the rounded UI scale, else 0.
double italic_allowance(const px_font& font);
// The room a shadow takes to the right and below: what lies beyond one unit.
vec2 shadow_room(vec2 offset);

// Stores the value when it differs and repaints the control; answers whether it changed.
template <class T>
bool repaint_if_changed(control& c, T& field, const T& value) {
    if (field == value)
        return false;
    field = value;
    c.invalidate();
    return true;
}

// Main thread. Labels take no input.
class label_control : public control {
public:
    explicit label_control(std::string text);

    // "label_control" (parent "control"): the "font." entries, "fg" (alias "color"),
    // "shadow_color", "shadow_offset", "opacity" and "faded".
    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override;

    const std::string& text() const { return text_; }
    // An equal text changes nothing; otherwise relayouts and repaints.
    virtual void set_text(const std::string& text);

    // Only what has_tool_tip and create_tool_tip read: no relayout, no repaint. Empty: none.
    void set_tool_tip(std::string text) { tool_tip_ = std::move(text); }
    const std::string& tool_tip() const { return tool_tip_; }

    font_descriptor& font() { return font_; }
    const font_descriptor& font() const { return font_; }
    rgba8 fg() const { return fg_; }
    void set_fg(rgba8 color);
    rgba8 shadow_color() const { return shadow_color_; }
    void set_shadow_color(rgba8 color);
    // (0, 0): no shadow. Offsets above 1 take room to the right and below.
    vec2 shadow_offset() const { return shadow_offset_; }
    void set_shadow_offset(vec2 offset);
    // Clamped to 0..1; 0 draws nothing but keeps the size.
    float opacity() const { return opacity_; }
    void set_opacity(float opacity);
    // Text wider than the label fades out at the right edge.
    bool faded() const { return faded_; }
    void set_faded(bool faded);
    // The fade never starts left of this x.
    double fade_min_start() const { return fade_min_start_; }
    void set_fade_min_start(double x) { fade_min_start_ = x; }
    // 0: the theme's base size serves "rem" font sizes.
    float base_font_size() const { return base_font_size_; }
    void set_base_font_size(float size) { base_font_size_ = size; }

    // (start, end) of the fade in own coordinates, or (-1, -1) for none.
    vec2 fade_range();

    bool handle_event(const px_event_t&) override { return false; }
    bool has_tool_tip(vec2 point) override;
    SP<control> create_tool_tip(vec2 point, rect& anchor) override;
    void draw(px_render_context& context, rect clip) override;
    // Only a shadow needs a scope of its own.
    bool needs_own_paint_scope() override;
    // The same size as minimum, maximum and preferred.
    measure_result measure(vec2 available) override;
    void on_theme_properties_applied() override;
    void on_scale_changed() override;

protected:
    ~label_control() override = default;

    // Drops the shaped text, repaints and tells the parent.
    void text_changed();
    // The label's text, shadow, opacity and fade as draw paints them, in the given text colour.
    void draw_text_in(px_render_context& context, rgba8 color);

private:
    const fx_layout& layout();

    font_descriptor font_;
    rgba8 fg_{0xFF000000};
    rgba8 shadow_color_{0xFF000000};
    vec2 shadow_offset_;
    bool faded_ = false;
    double fade_min_start_;
    float opacity_ = 1;
    fx_layout_ptr text_layout_;
    std::string text_;
    std::string tool_tip_;
    float base_font_size_ = 0;
};
