// One annotation as the text control shows it: an HTML note at the right of its line, or, inside
// the annotation popup, one of the notes of that row. Opens the row's popup when clicked.
#pragma once

#include "platform/pixel_snap.h"
#include "ui/widgets/html/html_control.h"

#include <cstdint>

class annotation_html_control : public html_control {
public:
    using html_control::html_control;

    // A '#' colour or a CSS colour expression; a text that gives no colour changes nothing.
    void set_color(substring text);
    uint32_t color_override() const { return color_; }

    double left_offset = 0;
    // Room between the colour bar and the text: enough for the close button when there is one.
    double left_padding() const { return left_padding_; }
    void set_left_padding(double padding);
    double line_height = 0;
    // Room kept free at the right end of a collapsed note.
    double right_reserve = 0;
    // A collapsed note shows the "more" mark even with a one-line document: [0] its row holds more
    // notes, [1] it reaches past the viewport.
    bool more_content[2] = {false, false};
    // The note shows its whole document (inside the popup).
    bool expanded = false;
    bool hover = false;
    bool has_close_button() const { return has_close_button_; }
    // Also gives the text the room the button needs (or takes it back).
    void set_has_close_button(bool has);
    // It did not fit at the right of its line.
    bool clipped = false;
    // Where the note belongs and how far it reaches past the viewport.
    int64_t position = 0;
    double overflow_width = 0;

    // Colours are drawn blended into the colour behind the note (the colour bar excepted). The text
    // control fades its notes while their row's popup is open.
    bool faded() const { return faded_; }
    void set_faded(bool faded);
    // The size drawing and layout use: the first line's size, cached, after the bar and padding.
    rect content_rect();
    // The number of lines of the document laid out at the note's width.
    size_t line_count();

    // Lays the document out in the room after the bar and the padding; the laid-out extent then
    // includes that room, so measuring and drawing agree on the note's width.
    void layout_for_width(double width) override;

    bool handle_event(const px_event_t& event) override;
    // Places the close button (the first child) after the bar, centred on the first line.
    void on_layout() override;
    bool mouse_enter() override;
    bool mouse_exit() override;
    // Collapsed notes take the width they want, and at least a line's height.
    measure_result measure(vec2 available) override;
    // The note's document after the colour bar and the padding, then the bar.
    void draw(px_render_context& context, rect clip) override;

private:
    // Where the document starts: after the bar, the offset and (collapsed) the padding.
    double text_left() const;

    // The colour behind the note, for fading.
    rgba8 colour_behind();
    // The bar's colour: the override, else the theme's annotation colour.
    rgba8 bar_colour() const;

    uint32_t color_ = 0;
    bool faded_ = false;
    bool has_close_button_ = false;
    double left_padding_ = ui_scaled(6);
    // The text inset the document was last laid out for (-1: not yet).
    double laid_inset_ = -1;
    vec2 cached_size_{-1, -1};
};
