// A builder of a tree read back as its expected type, failing the test when it is another.
#pragma once

#include "ui/builders/protocol/control_builder.h"

#include <gtest/gtest.h>

namespace page_test {

template <class T>
T& as(control_builder* b) {
    T* typed = dynamic_cast<T*>(b);
    EXPECT_NE(typed, nullptr);
    return *typed;
}

} // namespace page_test
