// Selected text dragged out of a text control as "text/plain". The text is not copied: it is the
// view's "drag_area" regions, which follow the edits made while the drag runs, so a move that drops
// into the same text first inserts the copy and then erases exactly the dragged original.
#pragma once

#include "core/memory/ref_counted.h"
#include "platform/px_drag.h"

class TextBufferView;

class selected_text_drag_data final : public px_drag_drop_data {
public:
    // The "drag_area" regions must be set; the buffer's edit the drag opened is closed on destruction.
    explicit selected_text_drag_data(SP<TextBufferView> view);
    ~selected_text_drag_data() override;

    std::vector<substring> types() override;
    uint32_t allowed_effects() override { return px_drop_effect_copy | px_drop_effect_move; }
    // Only "text/..." types: the regions' texts joined by '\n'.
    bool get_data(substring type, std::string& out) override;
    // Erases the dragged regions, the last first.
    void moved(substring type) override;

private:
    SP<TextBufferView> view_;
};

// Drags the view's selection out and answers once it was dropped or the drag was cancelled.
void start_text_drag(TextBufferView& view);
