// Replacing the child held in a slot.
#include "ui/controls/tree/slot_child.h"

#include "ui/controls/tree/control.h"

bool replace_slot_child(control& parent, SP<control>& slot, control* c) {
    if (slot.get() == c)
        return false;
    // A control that has since moved to another parent is not removed here; only the slot's
    // reference to it goes.
    if (slot && slot->parent() == &parent)
        parent.remove_child(slot.get());
    slot = SP<control>(c);
    if (c)
        parent.add_child(c);
    return true;
}
