// Finding the control of a tab that an effect's selector names.
#pragma once

#include "corvane/client/effects/control_selector.h"

class control;

bool selector_matches(const control& c, const control_selector& selector);
// Depth first, pre-order from root (root itself first); null when nothing matches.
control* find_first_match(control& root, const control_selector& selector);
