#include "corvane/client/pages/empty_builder.h"

#include "ui/controls/tree/control.h"

#include <typeinfo>

SP<control> empty_builder::create() {
    return SP<control>(new control);
}

bool empty_builder::can_update(control* existing) {
    return existing && typeid(*existing) == typeid(control);
}
