// The plain single-child container builder, and the base of the builders whose control is a
// single-child container.
#pragma once

#include "ui/builders/protocol/control_builder.h"

#include <memory>
#include <utility>

class basic_container_builder : public control_builder {
public:
    // The child builder must not be null.
    explicit basic_container_builder(std::unique_ptr<control_builder> child) : child(std::move(child)) {}

    std::unique_ptr<control_builder> child;

    void update(control& existing) override;

protected:
    SP<control> make() override;
    // True for any basic_container_control, subclasses included.
    bool accepts(control* existing) override;
};
