// A one-line label that shortens text wider than itself with "…"; the title bar's caption is one.
#pragma once

#include <optional>
#include <string>

#include "core/base/color.h"
#include "ui/controls/fonts/font_descriptor.h"
#include "ui/controls/tree/control.h"

class control_class_info;
class font_glyph_cache;

// The part of text drawn in a width under the end rule: whole when it fits, else the longest prefix
// of whole grapheme clusters that leaves room for "…", then "…" ("…" alone when no cluster fits).
std::string elide_text_end(font_glyph_cache& glyphs, const std::string& text, double available);

// The text shortened by character priority: paths lose the middles of directory names first,
// slashes, word starts and the file name last. elided, when given, tells whether it was too wide.
std::u32string elide_text_priority(font_glyph_cache& glyphs, const std::string& text, double available,
                                   bool* elided = nullptr);

// Main thread. Not a label_control: it draws through the font's shared glyph cache.
class eliding_label_control : public control {
public:
    explicit eliding_label_control(std::string text);

    // "eliding_label_control" (parent "control"): the "font." entries, "color", "shadow_color" and
    // "shadow_offset".
    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override;

    const std::string& text() const { return text_; }
    // An equal text changes nothing; otherwise relayouts and repaints.
    void set_text(const std::string& text);

    font_descriptor& font() { return font_; }
    const font_descriptor& font() const { return font_; }
    rgba8 color() const { return color_; }
    void set_color(rgba8 color);
    rgba8 shadow_color() const { return shadow_color_; }
    void set_shadow_color(rgba8 color);
    vec2 shadow_offset() const { return shadow_offset_; }
    void set_shadow_offset(vec2 offset);
    float base_font_size() const { return base_font_size_; }
    void set_base_font_size(float size) { base_font_size_ = size; }

    std::string tool_tip;
    // Elide at the end rather than by character priority.
    bool elide_at_end = false;
    // The tool tip is offered only while the last draw shortened the text.
    bool tool_tip_only_when_elided = false;
    // The last priority-elision draw shortened the text.
    bool elided() const { return elided_; }

    bool handle_event(const px_event_t&) override { return false; }
    bool has_tool_tip(vec2 point) override;
    SP<control> create_tool_tip(vec2 point, rect& anchor) override;
    void draw(px_render_context& context, rect clip) override;
    // The whole text's size: shortening happens only when drawing.
    measure_result measure(vec2 available) override;
    void on_theme_properties_applied() override;

protected:
    ~eliding_label_control() override = default;

private:
    font_glyph_cache& glyphs();

    font_descriptor font_;
    rgba8 color_{0xFF000000};
    rgba8 shadow_color_{0xFF000000};
    vec2 shadow_offset_;
    std::optional<vec2> text_size_;
    font_glyph_cache* glyph_cache_ = nullptr;
    std::string text_;
    float base_font_size_ = 0;
    bool elided_ = false;
};
