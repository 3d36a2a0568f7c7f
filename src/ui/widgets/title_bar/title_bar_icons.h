// The icons of the caption buttons: each draws the image of its generation and scale, sized in
// device pixels and tinted by its button's state. Their look is pushed into their own theme match
// rather than taken from theme rules.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/base/color.h"
#include "ui/controls/theme/theme_match_result.h"
#include "ui/controls/themed/themed_control.h"

// Adds a value to the control's match result when the control has the property and takes it from
// themes; the title bar's controls push their computed look this way.
void push_match_value(control& c, theme_match_result& result, const char* name, value v,
                      theme_value_kind kind = theme_value_kind::plain);

// Main thread. Theme class "control".
class title_bar_icon : public themed_control {
public:
    // Requests the 100 %, 125 % and 150 % images of name.
    explicit title_bar_icon(const std::string& image_name);

    rgba8 normal_tint() const { return normal_tint_; }
    rgba8 hover_tint() const { return hover_tint_; }
    // A change re-matches and repaints the icon.
    void set_tints(rgba8 normal, rgba8 hover);

    // Width and height in device pixels of image variant 0, 1 or 2.
    virtual vec2 icon_size(int variant) const = 0;
    // The image drawn at the current generation and scale.
    virtual uint32_t texture() const;
    // The icon's size in layout units.
    vec2 icon_metrics() const;

    const std::array<uint32_t, 3>& textures() const { return textures_; }

    void add_theme_match_properties(theme_match_result& result) override;
    // Stored as given: the icon's size is already in layout units.
    void set_content_margin(const rect& margin) override;

protected:
    ~title_bar_icon() override = default;

    std::array<uint32_t, 3> textures_{};

private:
    rgba8 normal_tint_{0xFFFFFFFF};
    rgba8 hover_tint_{0xFFFFFFFF};
};

class menu_icon : public title_bar_icon {
public:
    menu_icon();
    vec2 icon_size(int variant) const override;

protected:
    ~menu_icon() override = default;
};

class minimize_icon : public title_bar_icon {
public:
    minimize_icon();
    vec2 icon_size(int variant) const override;

protected:
    ~minimize_icon() override = default;
};

// Shows the restore image while the window is maximised.
class maximize_icon : public title_bar_icon {
public:
    maximize_icon();
    vec2 icon_size(int variant) const override;
    uint32_t texture() const override;
    const std::array<uint32_t, 3>& restore_textures() const { return restore_textures_; }

protected:
    ~maximize_icon() override = default;

private:
    std::array<uint32_t, 3> restore_textures_{};
};

class close_icon : public title_bar_icon {
public:
    close_icon();
    vec2 icon_size(int variant) const override;

protected:
    ~close_icon() override = default;
};
