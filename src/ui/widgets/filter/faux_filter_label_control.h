// Ordinary labels of filter rows (annotations, key bindings, hints) that take the same theme
// properties as filter labels, so that one rule styles every label of a row.
#pragma once

#include <cstdint>
#include <string>

#include "core/base/color.h"
#include "ui/widgets/html/html_line_control.h"
#include "ui/widgets/labels/label_control.h"

class control_class_info;

// Main thread. Plain text in a label.
class faux_filter_label_control : public label_control {
public:
    explicit faux_filter_label_control(std::string text);

    // "faux_filter_label_control" (parent "label_control"): "fg" (alias "color"), "selected_fg",
    // "fg_blend", and the filter label's other colours, accepted and ignored.
    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override;

    rgba8 own_fg() const { return fg_; }
    void set_own_fg(rgba8 c);
    rgba8 selected_fg() const { return selected_fg_; }
    void set_selected_fg(rgba8 c);
    bool fg_blend() const { return fg_blend_; }
    void set_fg_blend(bool on);
    rgba8 blend_background{0};
    // The row reserves at least min_chars character widths and never gives more than max_chars.
    uint64_t min_chars() const { return min_chars_; }
    uint64_t max_chars() const { return max_chars_; }
    void set_min_chars(uint64_t n);
    void set_max_chars(uint64_t n);
    // The row holding the label. Not owned.
    control* row = nullptr;

    void draw(px_render_context& context, rect clip) override;

protected:
    ~faux_filter_label_control() override = default;

private:
    rgba8 fg_{0xFF000000};
    rgba8 selected_fg_{0xFF000000};
    bool fg_blend_ = false;
    uint64_t min_chars_ = 0;
    uint64_t max_chars_ = 40;
};

// Main thread. One line of HTML; set its text with set_html.
class html_faux_filter_label_control : public html_line_control {
public:
    html_faux_filter_label_control() = default;

    // "html_faux_filter_label_control" (parent "html_line_control"): "fg" (alias "color"),
    // "selected_fg", and the filter label's other colours, accepted and ignored.
    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override;

    rgba8 selected_fg() const { return selected_fg_; }
    void set_selected_fg(rgba8 c);
    // The row holding the label. Not owned.
    control* row = nullptr;

    void draw(px_render_context& context, rect clip) override;
    // Monospace text follows the theme's monospace face, even when its size is locked.
    void on_theme_properties_applied() override;

protected:
    ~html_faux_filter_label_control() override = default;

private:
    rgba8 selected_fg_{0xFF000000};
};
