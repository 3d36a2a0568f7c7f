// A builder of leaves with one fixed size for minimum, preferred and maximum.
#pragma once

#include "ui/builders/protocol/control_builder.h"
#include "ui/controls/support/sized_control.h"

class sized_builder final : public control_builder {
public:
    explicit sized_builder(vec2 size) : size_(size) {}
    void update(control&) override {}

protected:
    SP<control> make() override { return SP<control>(new sized_control(size_, size_, size_)); }
    bool accepts(control* c) override { return dynamic_cast<sized_control*>(c) != nullptr; }

private:
    vec2 size_;
};
