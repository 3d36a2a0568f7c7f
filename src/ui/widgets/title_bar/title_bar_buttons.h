// The caption buttons of the title bar: the menu button, minimise, maximise (or restore) and close.
// Each is a button whose layer 0 takes a colour and an opacity per state (idle, hovered, pressed),
// fading between them, around its icon; margins come in device pixels from per-generation rules, so
// the buttons stay sharp at every scale.
#pragma once

#include <cstdint>

#include "core/base/color.h"
#include "ui/widgets/buttons/button_control.h"

class theme_match_result;
class title_bar_icon;
class menu_icon;
class minimize_icon;
class maximize_icon;
class close_icon;

// Main thread. Theme class "control": the look is pushed into the button's own theme match.
class title_bar_button : public button_control {
public:
    title_bar_button();

    // Each of these re-matches and repaints the button when a value changed.
    void set_transition_speed(double speed);
    void set_normal(rgba8 color, double opacity);
    void set_hover(rgba8 color, double opacity);
    void set_pressed(rgba8 color, double opacity);

    double transition_speed() const { return transition_speed_; }
    rgba8 normal_color() const { return normal_color_; }
    double normal_opacity() const { return normal_opacity_; }
    rgba8 hover_color() const { return hover_color_; }
    double hover_opacity() const { return hover_opacity_; }
    rgba8 pressed_color() const { return pressed_color_; }
    double pressed_opacity() const { return pressed_opacity_; }
    uint32_t background_texture() const { return background_texture_; }
    double available_height() const { return available_height_; }

    // Left, top, right, bottom (x0, y0, x1, y1) in device pixels.
    virtual rect margins() const = 0;
    // The button's preferred size in a bar of that height.
    vec2 measure_for_height(double height);
    // The first child when it is an icon.
    title_bar_icon* icon() const;

    void add_theme_match_properties(theme_match_result& result) override;
    // Stored as given: the margins are already in layout units.
    void set_content_margin(const rect& margin) override;

protected:
    ~title_bar_button() override = default;
    // An image for layer 0, drawn with the state's colour as its tint.
    void set_background(uint32_t texture, const rect& inner_margin);

private:
    // One state's colour and opacity: stored, re-matched and repainted when either changed.
    void set_look(rgba8& color, double& opacity, rgba8 new_color, double new_opacity);

    uint32_t background_texture_ = 0;
    rect background_inner_margin_;
    rgba8 normal_color_{0xFF000000};
    double normal_opacity_ = 0;
    rgba8 hover_color_{0xFF000000};
    double hover_opacity_ = 0.1;
    rgba8 pressed_color_{0xFF000000};
    double pressed_opacity_ = 0.2;
    double available_height_ = 0;
    double transition_speed_ = 0.5;
};

// Opens the window's menu below itself.
class faux_menu_button : public title_bar_button {
public:
    faux_menu_button();
    rect margins() const override;

protected:
    ~faux_menu_button() override = default;
};

class minimize_button : public title_bar_button {
public:
    minimize_button();
    rect margins() const override;

protected:
    ~minimize_button() override = default;
};

// Maximises a restored window and restores a maximised one.
class maximize_button : public title_bar_button {
public:
    maximize_button();
    rect margins() const override;

protected:
    ~maximize_button() override = default;
};

// Asks the window to close. Narrower on a fixed-size window.
class close_button : public title_bar_button {
public:
    close_button();
    rect margins() const override;
    void add_theme_match_properties(theme_match_result& result) override;

protected:
    ~close_button() override = default;
};
