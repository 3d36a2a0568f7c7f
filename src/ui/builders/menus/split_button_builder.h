// The builder of a two-part button: a main part and a side part that share a look.
#pragma once

#include <cstdint>
#include <memory>

#include "ui/builders/protocol/control_builder.h"

class split_button_builder : public basic_control_builder {
public:
    // Gives the parts the left and right classes of a split button.
    split_button_builder(std::unique_ptr<basic_control_builder> main,
                         std::unique_ptr<basic_control_builder> side);

    std::unique_ptr<basic_control_builder> main;
    std::unique_ptr<basic_control_builder> side;
    uint8_t highlighted = 0;

    void update(control& existing) override;

protected:
    SP<control> make() override;
    bool accepts(control* existing) override;
};
