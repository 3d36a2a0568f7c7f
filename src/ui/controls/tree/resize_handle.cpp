// Gathering a subtree's drag-tracking rectangles for its window.
#include "ui/controls/tree/resize_handle.h"

#include <vector>

void control::collect_resize_handles(vec2 offset, rect clip, std::vector<resize_handle>& list) {
    // A hidden control's divider must not catch presses meant for what is drawn there.
    if (!visible())
        return;
    // Entries before this index belong to controls already visited and must stay untouched.
    const size_t first = list.size();
    add_resize_handles(list);
    size_t kept = first;
    for (size_t i = first; i < list.size(); ++i) {
        const rect& own = list[i].bounds;
        const rect in_window{own.x0 + offset.x, own.y0 + offset.y, own.x1 + offset.x, own.y1 + offset.y};
        // A handle spanning 90 to 110 in a clip ending at 100 is cut to 90 to 100; one left with
        // no area is dropped.
        const rect clamped = rect_intersection(in_window, clip);
        if (!(clamped.x0 < clamped.x1) || !(clamped.y0 < clamped.y1))
            continue;
        list[i].bounds = clamped;
        if (kept != i)
            list[kept] = std::move(list[i]);
        ++kept;
    }
    // Cuts off the leftovers of the compaction before the children append theirs.
    list.resize(kept);
    for (control* child = first_child(); child; child = child->next_sibling()) {
        const rect& b = child->bounds();
        // Narrowed at each level, so a handle never reaches outside any of its ancestors.
        const rect child_clip =
            rect_intersection({b.x0 + offset.x, b.y0 + offset.y, b.x1 + offset.x, b.y1 + offset.y}, clip);
        child->collect_resize_handles({offset.x + b.x0, offset.y + b.y0}, child_clip, list);
    }
}
