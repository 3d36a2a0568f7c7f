// Wraps the root builder of a page, so a page owner reconciles one top_level_control.
#pragma once

#include "ui/builders/protocol/control_builder.h"

#include <memory>
#include <utility>

class top_level_builder : public control_builder {
public:
    // The content builder must not be null.
    explicit top_level_builder(std::unique_ptr<control_builder> content) : content(std::move(content)) {}

    std::unique_ptr<control_builder> content;

    void update(control& existing) override;

protected:
    SP<control> make() override;
    // True for any top_level_control.
    bool accepts(control* existing) override;
};
