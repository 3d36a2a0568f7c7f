// Wraps the root builder of a page, so a page owner reconciles one top_level_control.
#pragma once

#include "ui/builders/protocol/control_builder.h"

#include <memory>

class top_level_builder : public control_builder {
public:
    // Owns the content builder, which must not be null.
    explicit top_level_builder(control_builder* content) : content(content) {}

    std::unique_ptr<control_builder> content;

    control* create() override;
    void update(control& existing) override;
    // True for any top_level_control.
    bool can_update(control* existing) override;
};

// A page owner's pass: updates root when the wrapper accepts it, else makes a new root. Answers the
// root to attach (root itself when it was updated). The builder is consumed by the caller.
control* reconcile_root(top_level_builder& builder, control* root);
