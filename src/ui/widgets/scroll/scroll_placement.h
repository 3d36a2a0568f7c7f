// Where a view must move on one axis to bring a stretch of content into it.
#pragma once

#include <cstdint>

// The view is [a, b), the stretch [c, d]; answers the view's new start. Modes: 0 just inside the
// edge, 1 leaving 20 % of the spare room to the edge, 2 like 1 when the stretch lies more than one
// step beyond the edge and like 0 otherwise, 3 centred. A stretch longer than the view is aligned
// by its start. With clamp, a view moved forward stops at size − (b − a).
double place_on_axis(double a, double b, double c, double d, double step, double size, int32_t mode,
                     bool clamp);
