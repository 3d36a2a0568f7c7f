// What a page that shows nothing renders: one plain control, kept across renders.
#pragma once

#include "ui/builders/protocol/control_builder.h"

class empty_builder : public control_builder {
public:
    SP<control> make() override;
    void update(control&) override {}
    // Only the plain control this builder makes.
    bool accepts(control* existing) override;
};
