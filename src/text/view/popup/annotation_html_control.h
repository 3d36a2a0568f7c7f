// One annotation as the text control shows it: an HTML note at the right of its line, or, inside
// the annotation popup, one of the notes of that row. Opens the row's popup when clicked.
#pragma once

#include "ui/widgets/html/html_control.h"

#include <cstdint>

class skyline_text_control;

class annotation_html_control : public html_control {
public:
    // A '#' colour or a CSS colour expression; a text that gives no colour changes nothing.
    void set_color(substring text);
    uint32_t color_override() const { return color_; }

    double left_offset = 0;
    // Room between the colour bar and the text.
    double left_padding = 0;
    double line_height = 0;
    // The note shows its whole document (inside the popup).
    bool expanded = false;
    bool hover = false;
    bool has_close_button = false;
    // It did not fit at the right of its line.
    bool clipped = false;
    // The row's popup is open.
    bool popup_open = false;
    // Where the note belongs and how far it reaches past the viewport.
    int64_t position = 0;
    double overflow_width = 0;

    bool handle_event(const px_event_t& event) override;
    bool mouse_enter() override;
    bool mouse_exit() override;
    // Collapsed notes take the width they want, and at least a line's height.
    measure_result measure(vec2 available) override;
    // The note's document after the colour bar and the padding, then the bar.
    void draw(px_render_context& context, rect clip) override;

private:
    // Where the document starts: after the bar, the offset and (collapsed) the padding.
    double text_left() const;

    uint32_t color_ = 0;
};
