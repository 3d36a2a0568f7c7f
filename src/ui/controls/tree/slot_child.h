// A child a control keeps in a named slot of its own (a header, a body, a cell), as opposed to a list.
#pragma once

#include "core/memory/ref_counted.h"

class control;

// Takes the slot's control out of parent and puts c (may be null) in; false, with nothing done,
// when c is already there.
bool replace_slot_child(control& parent, SP<control>& slot, control* c);
