#include "corvane/client/pages/empty_builder.h"

#include "ui/controls/tree/control.h"

#include <typeinfo>

control* empty_builder::create() {
    return new control;
}

bool empty_builder::can_update(control* existing) {
    return existing && typeid(*existing) == typeid(control);
}
