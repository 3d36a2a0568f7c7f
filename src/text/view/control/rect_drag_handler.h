// The column drag of a text control: every row between the press and the pointer gets the region
// between their two x positions, so the selection is a rectangle of the text.
#pragma once

#include "core/memory/ref_counted.h"
#include "text/buffer/regions/region_set.h"
#include "ui/controls/tree/drag_handler.h"

#include <cstdint>

class TextBufferView;
class skyline_text_control;

class rect_drag_handler final : public drag_handler {
public:
    // press_layout: the press point in layout coordinates; base: the selection after the press. The
    // buffer's edit that the press opened is closed when the handler goes.
    rect_drag_handler(skyline_text_control& control, int32_t button, SP<TextBufferView> view,
                      vec2 press_layout, region_set base, bool subtractive, vec2 point);
    ~rect_drag_handler() override;

    drag_answer pointer_event(const px_event_t& event) override;
    int cursor() override;
    void tick(double time) override;

private:
    void update_column_selection(vec2 point);

    SP<skyline_text_control> control_;
    int32_t button_;
    SP<TextBufferView> view_;
    vec2 press_layout_;
    region_set base_;
    bool subtractive_;
    vec2 last_point_;
    vec2 last_viewport_;
};
