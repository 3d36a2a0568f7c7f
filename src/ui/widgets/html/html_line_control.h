// One line of lightly formatted text (bold, italic, monospace, underlined, linked words) drawn from a
// short HTML fragment: list rows, completion entries and filter labels. It never wraps; text wider
// than the control fades out over its last 8 units.
#pragma once

#include "core/base/color.h"
#include "ui/controls/fonts/font_descriptor.h"
#include "ui/controls/tree/control.h"
#include "ui/html/parse/html_line.h"

#include <cstdint>
#include <string>
#include <vector>

class control_class_info;
class font_glyph_cache;
class px_render_context;

struct html_line_metrics {
    double baseline = 0;
    double regular_y = 0;
    double regular_bottom = 0;
    double monospace_y = 0;
    double monospace_bottom = 0;
};

// The colour with its alpha multiplied by opacity, rounded to the nearest level.
rgba8 segment_with_opacity(rgba8 packed, float opacity);

// Main thread.
class html_line_control : public control {
public:
    struct segment_position {
        double x0 = 0, y = 0, x1 = 0, bottom = 0;
    };

    html_line_control();
    ~html_line_control() override;

    // "html_line_control" (parent "control"): "font", "fg" (alias "color"), "link_color",
    // "monospace_color", "monospace_background_color", "opacity".
    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override;

    // An equal text changes nothing; otherwise reparses, repaints and asks the parent to measure again.
    void set_html(const std::string& text);
    const std::string& html() const { return source_; }
    const zarirevu::line_segment_list& segments() const { return segments_; }
    const std::vector<segment_position>& positions() const { return positions_; }
    // The href of the first link segment; empty when there is none.
    substring first_link_target() const;
    // The href of the link under a point in window coordinates; empty when there is none.
    substring link_target_at(vec2 window_point);
    // Whether the program wrote the line itself, so that its "velv:" links may run commands. Lines
    // that embed outside text a handler made (repository names, subjects) set it false.
    bool document_is_own() const { return document_is_own_; }
    void set_document_is_own(bool own) { document_is_own_ = own; }

    font_descriptor& regular_font() { return regular_font_; }
    const font_descriptor& regular_font() const { return regular_font_; }
    // No property sets it: its users set face and size. Once the monospace size is matched to the
    // regular font the descriptor is locked, so only rem sizes change it afterwards.
    font_descriptor& monospace_font() { return monospace_font_; }
    float monospace_size() const { return monospace_size_; }
    // When non-zero, the regular font's default size instead of the theme's base size.
    float font_size_override = 0;

    rgba8 fg() const { return fg_; }
    void set_fg(rgba8 color);
    rgba8 link_color() const { return link_color_; }
    void set_link_color(rgba8 color);
    // Zero: monospace text uses fg.
    rgba8 monospace_color() const { return monospace_color_; }
    void set_monospace_color(rgba8 color);
    // Zero: no background behind monospace text.
    rgba8 monospace_background_color() const { return monospace_background_color_; }
    void set_monospace_background_color(rgba8 color);
    float opacity() const { return opacity_; }
    // Clamped to [0, 1].
    void set_opacity(float opacity);

    // The glyph cache for the style flags (1 bold, 2 italic, 4 monospace); matches the monospace size
    // to the regular font's ascent first when it is not chosen yet.
    font_glyph_cache& segment_font(std::uint8_t flags);
    html_line_metrics line_metrics();
    double natural_width() const { return natural_width_; }
    double natural_height() const { return natural_height_; }

    // Draws the laid-out segments with the given colours, fading out what reaches past the width.
    void draw_segments(px_render_context& context, rect clip, rgba8 text, rgba8 link, rgba8 monospace,
                       rgba8 monospace_background);

    bool handle_event(const px_event_t& event) override;
    bool cursor_at(vec2 point, int32_t& cursor) override;
    void draw(px_render_context& context, rect clip) override;
    measure_result measure(vec2 available) override;
    void on_theme_properties_applied() override;

private:
    void mark_not_laid_out();
    void choose_monospace_size();
    void lay_out();
    // The segment whose box holds a point relative to the control, or -1.
    int segment_at(vec2 point) const;

    std::string source_;
    zarirevu::line_segment_list segments_;
    std::vector<segment_position> positions_;
    font_descriptor regular_font_;
    font_descriptor monospace_font_;
    float monospace_size_ = 0;
    bool laid_out_ = false;
    double natural_width_ = 0;
    double natural_height_ = 0;
    // Regular styles 0-3, then monospace styles 0-3 (0 regular, 1 italic, 2 bold, 3 bold italic).
    font_glyph_cache* font_cache_[8] = {};
    rgba8 fg_{0xFF000000};
    rgba8 link_color_{0xFFFF0000};
    rgba8 monospace_color_{0};
    rgba8 monospace_background_color_{0};
    float opacity_ = 1;
    bool document_is_own_ = true;
};
