// The global settings of a colour scheme that styling reads.
#pragma once

#include "core/base/color.h"

struct scheme_globals {
    // A rule background equal to this one is reported unset, so the view's own background shows.
    color background;
};
