// The selection half of focusing a text field from a page effect.
#pragma once

#include "text/buffer/regions/region_set.h"

class control;

// When c is a text control, its view's selection becomes regions; false otherwise.
bool select_in_text_control(control& c, const region_set& regions);
