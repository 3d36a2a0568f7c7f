// What a tab needs of the tab set that holds it: batching, clicks, closing, dragging, how far its
// neighbours cover it, hover and the context menu.
#pragma once

#include <cstdint>

#include "platform/geometry.h"
#include "platform/px_event.h"

// Main thread. The tab set implements it; a tab holds it unowned until the set lets the tab go.
class tab_owner {
public:
    virtual void begin_changes() = 0;
    virtual void end_changes() = 0;
    // The data source's answer to a click on the row of the tab at `index`.
    virtual bool row_clicked(int32_t index, const px_event_t& event) = 0;
    virtual void close_tab(int32_t index) = 0;
    // press: window coordinates; offset: the press relative to the tab's origin.
    virtual void start_tab_drag(int32_t index, vec2 press, vec2 offset) = 0;
    // How far the neighbours cover the tab beyond the usual overlap: x on the left, y on the right.
    virtual vec2 tab_cover(int32_t index) = 0;
    virtual void tab_hover_changed(int32_t index) = 0;
    virtual void show_tab_context_menu(int32_t index, vec2 point) = 0;

protected:
    ~tab_owner() = default;
};
