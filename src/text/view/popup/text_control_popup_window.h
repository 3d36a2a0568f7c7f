// The base of the text control's popups: kept beside a place in the text (or at a point), on the
// side where most of it shows, inside a themed shadow frame in the window's root control; hidden
// a little after the pointer leaves it, and placed only once its content is ready.
#pragma once

#include "platform/geometry.h"
#include "ui/controls/containers/themed_container_control.h"

#include <functional>
#include <span>

class TextBufferView;
class popup_owner;

class text_control_popup_shadow : public themed_container_control {};

class text_control_popup_window : public themed_container_control {
public:
    // mode 0: anchor is a layout point of the text; 1: a point in the text control.
    text_control_popup_window(popup_owner& owner, double gutter_width, vec2 anchor, int32_t mode);

    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override;

    // False when the anchor cannot be shown; the caller hides the popup.
    bool calculate_placement_and_show_at_position();
    // Beside a rectangle on screen (the completion list).
    bool calculate_placement_and_show_nearby(const rect& screen_rect);
    void set_anchor_position(int64_t position);
    // A placement stored while the content was not ready runs when it becomes ready.
    void set_content_ready(bool ready);
    void hide();
    // After the text control's style or settings changed: true when the popup took a new style and
    // must be placed again.
    virtual bool refresh_style() { return false; }
    // Whether the popup follows the view when it scrolls or changes.
    virtual bool follows_view() { return false; }

    bool handle_event(const px_event_t& event) override;
    bool mouse_enter() override;
    bool mouse_exit() override;

    std::function<void()> on_hide;
    double content_offset_x = 0;
    int32_t mode = 0;
    int32_t last_side = 1;
    vec2 max_size;
    vec2 anchor() const { return anchor_; }
    bool pointer_inside() const { return pointer_inside_; }
    bool content_ready() const { return content_ready_; }
    popup_owner& owner() const { return *owner_; }
    // The popup's rectangle on the screen.
    rect screen_rect() const;
    // The frame around the popup once it was placed.
    control* shadow() const { return parent(); }

protected:
    ~text_control_popup_window() override;
    // The hide after the pointer left; tests run it on their own clock.
    virtual SP<ref_counted> start_timeout(std::function<void()> function, int delay_ms);
    virtual void cancel_timeout(const SP<ref_counted>& handle);

private:
    // Runs now when the content is ready, else stores it in place of any stored placement.
    void when_ready(std::function<void()> placement);
    void place_among(const rect& screen_anchor, std::span<const int32_t> sides);
    void place_at_point(vec2 screen_point);
    // The frame, made around the popup on the first placement, at r less its margins.
    SP<control> place_shadow(double scale, const rect& r);
    void show_in_host(control* frame);
    vec2 screen_origin() const;

    // The text control outlives its popup: it hides it before it goes.
    popup_owner* owner_;
    SP<TextBufferView> view_;
    bool anchor_changed_ = false;
    double gutter_width_ = 0;
    vec2 placed_anchor_;
    vec2 anchor_;
    bool pointer_inside_ = false;
    bool content_ready_ = true;
    std::function<void()> pending_placement_;
    SP<control> host_;
    SP<ref_counted> hide_timer_;
};
