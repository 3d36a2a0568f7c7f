// One drag driving several handlers: a press that lands in overlapping drag rectangles (a corner
// where two dividers cross) moves all of them until each has finished.
#pragma once

#include <vector>

#include "ui/controls/tree/drag_handler.h"

// Main thread only.
class multi_drag_handler final : public drag_handler {
public:
    // Kept until it finishes or this handler goes.
    void add(SP<drag_handler> child) { children_.push_back(std::move(child)); }
    size_t size() const { return children_.size(); }

    // Each child in order; one that finishes is dropped. Finished once none is left.
    drag_answer pointer_event(const px_event_t& event) override;
    // The children's cursors combined, so a sideways and an up-and-down one show the move cursor.
    int cursor() override;
    void tick(double time) override;

private:
    std::vector<SP<drag_handler>> children_;
};
