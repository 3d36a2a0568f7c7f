// The bar itself: it fills its height with the bar colour and lays out the window icon, the menu
// button, the caption and the caption buttons, then tells the window where the icon and buttons
// lie.
#pragma once

#include <cstdint>

#include "core/base/color.h"
#include "ui/controls/themed/themed_control.h"
#include "ui/widgets/labels/eliding_label_control.h"

class theme_match_result;
class faux_menu_button;
class minimize_button;
class maximize_button;
class close_button;
struct caption_palette;

// The window's title, shortened at its end; its font is the desktop's caption font, which themes
// cannot change.
class title_bar_caption : public eliding_label_control {
public:
    title_bar_caption();

    rgba8 caption_color() const { return caption_color_; }
    // A change re-matches and repaints the caption.
    void set_caption_color(rgba8 color);

    void add_theme_match_properties(theme_match_result& result) override;

protected:
    ~title_bar_caption() override = default;

private:
    rgba8 caption_color_{0xFF000000};
};

// The program's icon, 16 units square. Theme class "control".
class window_icon : public themed_control {
public:
    window_icon();

    uint32_t icon_texture() const { return icon_texture_; }

    // Asks the window for its icon once.
    void on_window_changed() override;
    void add_theme_match_properties(theme_match_result& result) override;

protected:
    ~window_icon() override = default;

private:
    uint32_t icon_texture_ = 0;
};

// Main thread. The title bar's first child.
class title_bar_background_control : public control {
public:
    title_bar_background_control();

    rgba8 text_color() const { return text_color_; }
    rgba8 bar_color() const { return bar_color_; }
    bool inactive() const { return inactive_; }
    // Stores the resolved colours; false when all three were already stored.
    bool set_colors(rgba8 text_color, rgba8 bar_color, bool inactive);
    // Gives the caption and the buttons the colours of the palette.
    void apply_palette(const caption_palette& palette);

    window_icon* icon() const { return window_icon_.get(); }
    faux_menu_button* menu_button() const { return menu_button_.get(); }
    title_bar_caption* caption() const { return caption_.get(); }
    minimize_button* minimize() const { return minimize_button_.get(); }
    maximize_button* maximize() const { return maximize_button_.get(); }
    close_button* close() const { return close_button_.get(); }

    // The caption takes the window's caption font.
    void use_caption_font();

    void draw(px_render_context& context, rect clip) override;
    // A centred caption moves with its width.
    void child_measure_changed(control* child) override;
    void on_window_changed() override;
    void on_layout() override;
    bool prefers_unbatched_paint() override { return true; }
    void on_scale_changed() override;

protected:
    ~title_bar_background_control() override;

private:
    rgba8 text_color_{0};
    rgba8 bar_color_{0};
    bool inactive_ = false;
    SP<window_icon> window_icon_;
    SP<faux_menu_button> menu_button_;
    SP<title_bar_caption> caption_;
    SP<minimize_button> minimize_button_;
    SP<maximize_button> maximize_button_;
    SP<close_button> close_button_;
};
