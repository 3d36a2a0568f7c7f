// What a page that shows nothing renders: one plain control, kept across renders.
#pragma once

#include "ui/builders/protocol/control_builder.h"

class empty_builder : public control_builder {
public:
    void update(control&) override {}

protected:
    SP<control> make() override;
    // Only the plain control this builder makes.
    bool accepts(control* existing) override;
};
