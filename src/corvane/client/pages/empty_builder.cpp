/*
 * Makes a plain control and accepts an existing one only if its dynamic type is exactly control,
 * so a subclass is refused.
 */
#include "corvane/client/pages/empty_builder.h"

#include "ui/controls/tree/control.h"

#include <typeinfo>

SP<control> empty_builder::make() {
    return SP<control>(new control);
}

bool empty_builder::accepts(control* existing) {
    return existing && typeid(*existing) == typeid(control);
}
