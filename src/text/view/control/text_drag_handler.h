// The drag that follows a press in a text control: it selects by characters, lines or words as the
// pointer moves (scrolling the text while the pointer is outside it), or, for a press inside the
// selection, waits to see whether the selected text is dragged out instead.
#pragma once

#include "core/memory/ref_counted.h"
#include "text/buffer/regions/region_set.h"
#include "ui/controls/tree/drag_handler.h"

#include <cstdint>

class TextBufferView;
class skyline_text_control;

// How the press selects: its mode, the selection it adds to (or subtracts from) and its own region.
struct text_press {
    vec2 point; // window coordinates
    int32_t button = 0;
    bool subtractive = false;
    bool extend = false;
    bool by_lines = false;
    bool by_words = false;
    // Revealed when the selection is first applied.
    int64_t anchor = 0;
    region_set base;
    text_region initial_region;
};

class text_drag_handler final : public drag_handler {
public:
    // Applies the press's selection at once, unless the press lies inside a selected region of a
    // control that drags its text: then it waits for a release (a caret) or a move (the text drag).
    text_drag_handler(skyline_text_control& control, SP<TextBufferView> view, text_press press);
    ~text_drag_handler() override;

    drag_answer pointer_event(const px_event_t& event) override;
    int cursor() override;
    // Extends the selection to the last pointer point while the pointer is outside the control or
    // the text scrolled: the drag's auto-scroll.
    void tick(double time) override;

    bool selecting() const { return selecting_; }

private:
    int64_t position_at(vec2 point);
    void begin_selecting();
    void extend_selection_to(vec2 point);
    drag_answer pending_event(const px_event_t& event);
    drag_answer selecting_event(const px_event_t& event);
    // Drags the selected text out; answers when the drop has happened.
    void drag_text_out();

    SP<skyline_text_control> control_;
    SP<TextBufferView> view_;
    text_press press_;
    int64_t press_position_ = 0;
    bool selecting_ = false;
    vec2 last_point_;
    vec2 last_viewport_;
};

// The answer of a selection drag to the events of the window (pending drags answer releases and
// moves themselves): keys other than modifiers and typed characters end the drag and go on to the
// controls, the release of the drag's button ends it, moves are handled.
drag_answer selection_drag_answer(const px_event_t& event, int32_t button);
// Inside the control's visible bounds: left and top inclusive, right and bottom exclusive.
bool inside_visible_bounds(const skyline_text_control& control, vec2 point);
