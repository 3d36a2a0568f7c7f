// One line of a filtered list's entry text: the characters that matched the filter are drawn bold in
// a colour of their own, and text wider than the label loses its least important characters first.
#pragma once

#include "core/base/color.h"
#include "core/text/fuzzy_match.h"
#include "core/text/substring.h"
#include "ui/controls/tree/control.h"
#include "ui/widgets/filter/filter_font_descriptor.h"

class control_class_info;
class font_glyph_cache;

// The row shows as selected: row is set, its parent is a table row and that row is selected.
bool filter_row_selected(const control* row);
// c composited over background when blending is on and there is a background, else c.
rgba8 filter_effective_color(rgba8 c, bool blend, rgba8 background);

// Main thread. The text is a view: its owner keeps the bytes alive while the label exists.
class filter_label_control : public control {
public:
    filter_label_control(bool large, bool monospace);

    // "filter_label_control" (parent "control"): the "font." entries, "fg", "match_fg", "bg",
    // "selected_fg", "selected_match_fg", "selected_bg", "fg_blend".
    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override;

    substring text() const { return text_; }
    // Equal content changes nothing; otherwise drops the measurement and tells the parent. Set the
    // matches first.
    void set_text(substring text);

    // Code point positions of the text to highlight; positions from 192 on are never set.
    match_position_set matches;
    rgba8 blend_background{0};
    // 0: the theme's base font size serves rem sizes.
    float base_font_size = 0;
    // The control holding the label in its row, which tells whether the row is selected. Not owned.
    control* row = nullptr;

    filter_font_descriptor& font() { return font_; }
    const filter_font_descriptor& font() const { return font_; }
    rgba8 fg() const { return fg_; }
    rgba8 match_fg() const { return match_fg_; }
    rgba8 bg() const { return bg_; }
    rgba8 selected_fg() const { return selected_fg_; }
    rgba8 selected_match_fg() const { return selected_match_fg_; }
    rgba8 selected_bg() const { return selected_bg_; }
    bool fg_blend() const { return fg_blend_; }
    void set_fg(rgba8 c);
    void set_match_fg(rgba8 c);
    void set_bg(rgba8 c);
    void set_selected_fg(rgba8 c);
    void set_selected_match_fg(rgba8 c);
    void set_selected_bg(rgba8 c);
    void set_fg_blend(bool on);

    // The regular and bold caches of the label's font, made again when the font changed.
    font_glyph_cache& regular_glyphs();
    font_glyph_cache& bold_glyphs();

    bool handle_event(const px_event_t&) override { return false; }
    void draw(px_render_context& context, rect clip) override;
    // The whole text with matched characters in bold; the offered size is not used.
    measure_result measure(vec2 available) override;
    void on_theme_properties_applied() override;
    void on_scale_changed() override;

protected:
    ~filter_label_control() override = default;

private:
    void ensure_fonts();
    void forget_measurement();

    filter_font_descriptor font_;
    substring text_;
    rgba8 fg_{0xFF000000};
    rgba8 match_fg_{0xFF000000};
    rgba8 bg_{0xFFFFFFFF};
    rgba8 selected_fg_{0xFF000000};
    rgba8 selected_match_fg_{0xFF000000};
    rgba8 selected_bg_{0xFFFFFFFF};
    bool fg_blend_ = false;
    font_glyph_cache* regular_ = nullptr;
    font_glyph_cache* bold_ = nullptr;
    double measured_width_ = 0;
    double measured_height_ = 0;
};
