// A theme as controls see it: rule matching into a match result, applying one to a control, and the
// font inputs controls read.
#pragma once

#include <cstdint>
#include <string>

#include "core/memory/ref_counted.h"
#include "ui/controls/theme/theme_match_result.h"

class control;
enum px_title_bar_style_t : std::int32_t;

// Main thread. Rules test the control's class text and attribute bits, and parent selectors test its
// ancestors.
class theme : public ref_counted {
public:
    // Adds to result the values of every rule that matches the control.
    virtual void match(const control& target, theme_match_result& result) const = 0;
    // Sets the result's values on the control; with animate, animated values move there over time.
    virtual void apply(control& target, const theme_match_result& result, bool animate) const = 0;

    // The font option word of the "theme_font_options" setting; -1 until the shell stores one.
    std::int32_t font_options() const { return font_options_; }
    // The base font size of controls without their own. Reading it is recorded: once read, a change
    // of the size makes the theme stale.
    float font_size() const {
        font_size_read_ = true;
        return font_size_;
    }
    bool font_size_read() const { return font_size_read_; }
    // The monospace face.
    const std::string& font_face() const { return font_face_; }
    // The frame style windows take, as the title bar's "style" property last wrote it.
    px_title_bar_style_t title_bar_style() const { return title_bar_style_; }
    void set_title_bar_style(px_title_bar_style_t style) { title_bar_style_ = style; }

protected:
    std::int32_t font_options_ = -1;
    float font_size_ = 11.0f;
    mutable bool font_size_read_ = false;
    std::string font_face_ = "Consolas";
    px_title_bar_style_t title_bar_style_{};
};
