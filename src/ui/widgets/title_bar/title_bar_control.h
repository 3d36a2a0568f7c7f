// The title bar a window draws itself: the root control of a window, with the bar (icon, menu button,
// caption and caption buttons) as its first child and the window's content as its second. It turns
// the platform's custom title bar on while its theme gives it colours, and reports where its icon and
// buttons lie so that the window answers hit tests like a native caption.
#pragma once

#include <cstdint>

#include "core/base/color.h"
#include "ui/controls/tree/control.h"

class control_class_info;
class title_bar_background_control;
enum px_title_bar_style_t : int32_t;

// A colour of the bar: the system's caption colour, or the one given.
struct title_bar_color {
    bool system = false;
    rgba8 color{0};

    bool operator==(const title_bar_color&) const = default;
};

// Main thread. Theme class "title_bar"; class record "title_bar_control" (parent "control") with
// "fg", "bg" (the string "system" or a colour) and "style" ("system", "dark" or "light").
class title_bar_control : public control {
public:
    // Wraps the window's content, which takes the focus.
    explicit title_bar_control(control* content);

    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override;

    // The caption text colour and the bar colour; both transparent (the defaults) keep the window
    // manager's frame and collapse the bar.
    const title_bar_color& fg() const { return fg_; }
    const title_bar_color& bg() const { return bg_; }
    void set_fg(const title_bar_color& c);
    void set_bg(const title_bar_color& c);
    px_title_bar_style_t style() const { return style_; }
    // Also written into the theme, when there is one.
    void set_style(px_title_bar_style_t style);

    // Collapsed while the window is full screen.
    bool hidden() const { return hidden_; }
    // The bar's height while the window is restored and while it is maximised (DIP), as the
    // platform answered the last custom title bar request.
    double caption_height() const { return caption_height_; }
    double maximized_caption_height() const { return maximized_caption_height_; }

    title_bar_background_control* background() const { return background_.get(); }
    control* content() const { return content_.get(); }

    // Resolves the colours (the system's follow the window's focus), recolours the bar and its
    // buttons when they changed, and asks the platform for the custom title bar.
    void update_colors();
    // The caption shows the window's title.
    void update_caption_text();

    bool preview_event(const px_event_t& event) override;
    // Full screen collapses the bar; a title or desktop colour change recolours it. Never consumes.
    bool handle_event(const px_event_t& event) override;
    void on_window_changed() override;
    void on_layout() override;
    void on_theme_properties_applied() override;
    void on_focus_gained() override;
    void on_focus_lost() override;

protected:
    ~title_bar_control() override;

private:
    bool hidden_ = false;
    double caption_height_ = 0;
    double maximized_caption_height_ = 0;
    SP<title_bar_background_control> background_;
    SP<control> content_;
    title_bar_color fg_;
    title_bar_color bg_;
    px_title_bar_style_t style_{};
};
