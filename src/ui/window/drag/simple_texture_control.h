// A control that shows one texture stretched over its bounds: the floating image of a drag.
#pragma once

#include <cstdint>

#include "ui/controls/tree/control.h"

// Main thread. Holds a reference to the texture while it lives.
class simple_texture_control final : public control {
public:
    explicit simple_texture_control(uint32_t texture);

    uint32_t texture() const { return texture_; }
    void draw(px_render_context& context, rect clip) override;

protected:
    ~simple_texture_control() override;

private:
    uint32_t texture_;
};
