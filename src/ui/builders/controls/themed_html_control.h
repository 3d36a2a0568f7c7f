// An HTML control whose document style comes from theme properties: four colours written as CSS
// variables ("--bg", "--hl", "--fg", "--link-fg"), the body's margin and the font, so the same HTML
// follows light and dark themes.
#pragma once

#include <string>

#include "core/base/color.h"
#include "ui/builders/protocol/control_builder.h"
#include "ui/controls/fonts/font_descriptor.h"
#include "ui/widgets/html/html_control.h"

// Main thread. Class record "themed_html_control" (parent "html_control") with "content_margin", the
// "font." entries, "background_color", "headline_color", "link_color" and "color".
class themed_html_control : public html_control {
public:
    themed_html_control();

    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override;

    // Left, top, right and bottom as x0, y0, x1, y1.
    const rect& content_margin() const { return content_margin_; }
    void set_content_margin(const rect& margin);
    font_descriptor& font() { return font_; }
    const font_descriptor& font() const { return font_; }
    rgba8 background_color() const { return background_color_; }
    void set_background_color(rgba8 c);
    rgba8 headline_color() const { return headline_color_; }
    void set_headline_color(rgba8 c);
    rgba8 link_color() const { return link_color_; }
    void set_link_color(rgba8 c);
    rgba8 text_color() const { return text_color_; }
    void set_text_color(rgba8 c);

    // Writes the style sheet from the colours, the margin and the font and hands it to the document.
    void rebuild_css_prelude();
    void on_theme_changed() override;

protected:
    ~themed_html_control() override = default;

private:
    void store_color(rgba8& field, rgba8 c);

    rect content_margin_;
    font_descriptor font_;
    rgba8 background_color_{0xFFFFFFFF};
    rgba8 headline_color_{0xFF000000};
    rgba8 link_color_{0xFFFF0000};
    rgba8 text_color_{0xFF000000};
};

// "#rrggbb", with two more digits for alpha when it is not 255.
std::string color_to_css(rgba8 c);

// Fixed HTML text in a themed HTML control; updates leave the document as it was made.
class themed_html_builder : public basic_control_builder {
public:
    explicit themed_html_builder(std::string html) : html(std::move(html)) {}
    std::string html;

    void update(control& existing) override { update_basic(existing); }

protected:
    SP<control> make() override;
    bool accepts(control* existing) override;
};
