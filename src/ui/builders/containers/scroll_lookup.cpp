// The scroll-area lookups and the reveal of a control's top edge.
#include "ui/builders/containers/scroll_lookup.h"

#include "ui/controls/tree/control.h"
#include "ui/widgets/scroll/scroll_area_control.h"

// Follows parent links outwards to find the scroll areas around a control, to express its bounds
// in their content's coordinates and to bring its top edge into view. The reveal picks its scroll
// source and the pinned headers in one walk, then takes the target offset from the converted
// bounds.
scroll_data_source* find_scroll_data_source(control* c) {
    for (; c; c = c->parent())
        if (auto* source = dynamic_cast<scroll_data_source*>(c))
            return source;
    return nullptr;
}

scroll_area_control* find_enclosing_scroll_area(control* c) {
    for (; c; c = c->parent())
        if (auto* area = dynamic_cast<scroll_area_control*>(c))
            return area;
    return nullptr;
}

rect visible_rect_in_scroll_areas(scroll_data_source* source, control* c) {
    if (!source || !c)
        return {0, 0, 0, 0};
    // The control whose coordinates the answer is in.
    const control* frame = nullptr;
    if (auto* area = dynamic_cast<scroll_area_control*>(source))
        frame = area->content();
    else
        frame = dynamic_cast<control*>(source);
    rect r = c->bounds();
    // Bounds are relative to the parent, so adding each parent's origin moves the rectangle one
    // level out. A control at y 10 in a panel at y 200 directly under the frame gives 210.
    for (control* current = c;; current = current->parent()) {
        control* up = current->parent();
        // Tested before the comparison with the frame, so a null frame never matches. It is also
        // reached when c is the frame itself.
        if (!up)
            return {0, 0, 0, 0};
        if (up == frame)
            return r;
        const vec2 o{up->bounds().x0, up->bounds().y0};
        r = {r.x0 + o.x, r.y0 + o.y, r.x1 + o.x, r.y1 + o.y};
    }
}

void reveal_control_top(control* c) {
    if (!c)
        return;
    control* section = nullptr;
    const reveal_landmark* hunk = nullptr;
    const reveal_landmark* file_diff = nullptr;
    scroll_data_source* outermost = nullptr;
    // Keeping the first landmark of each kind gives the nearest one; overwriting the source at
    // each match leaves the outermost.
    for (control* a = c; a; a = a->parent()) {
        if (const auto* landmark = dynamic_cast<const reveal_landmark*>(a)) {
            switch (landmark->landmark_kind()) {
            case reveal_landmark::scrolling_section:
                if (!section)
                    section = a;
                break;
            case reveal_landmark::hunk:
                if (!hunk)
                    hunk = landmark;
                break;
            case reveal_landmark::file_diff:
                if (!file_diff)
                    file_diff = landmark;
                break;
            }
        }
        if (auto* source = dynamic_cast<scroll_data_source*>(a))
            outermost = source;
    }
    scroll_data_source* source = section ? dynamic_cast<scroll_data_source*>(section) : outermost;
    if (!source)
        return;
    double top = visible_rect_in_scroll_areas(source, c).y0;
    if (hunk)
        top -= hunk->header_height();
    if (file_diff)
        top -= file_diff->header_height();
    // With the edge at 500 and headers of 30 and 40, top is 430: a view at 600 goes back to 430,
    // one at 100 stays.
    if (source->scroll_offset(true).y > top)
        source->scroll_to({0, top}, false, true);
}
