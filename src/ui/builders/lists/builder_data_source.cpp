// Making a row's control for the builders' sources.
#include "ui/builders/lists/builder_data_source.h"

#include "ui/controls/tree/control.h"

// Creates a row's control, measures it and stretches its bounds from the present origin to that
// size; a failed create gives null, like a missing builder.
SP<control> builder_data_source::make_row_control(std::unique_ptr<control_builder> builder) {
    if (!builder)
        return nullptr;
    SP<control> c = builder->create();
    if (!c)
        return nullptr;
    const vec2 size = c->measure({0, 0}).preferred;
    const rect& r = c->bounds();
    c->set_bounds({r.x0, r.y0, r.x0 + size.x, r.y0 + size.y});
    return c;
}
