// Builders of labels: plain, header, bordered and eliding.
#pragma once

#include <cstdint>
#include <string>

#include "ui/builders/protocol/control_builder.h"

// One builder describes a label's full state: update writes every field, whether the label is new
// or reused.
class label_builder : public basic_control_builder {
public:
    explicit label_builder(std::string text) : text(std::move(text)) {}

    std::string text;
    // Written even when empty, so an update without a tool tip replaces an earlier one.
    std::string tool_tip;
    // Replaces the label's whole mask on every update.
    uint64_t attributes = 0;

    void update(control& existing) override;

protected:
    SP<control> make() override;
    // Any label_control.
    bool accepts(control* existing) override;
};

// Inherits update and accepts, and changes only which class make creates.
class header_label_builder : public label_builder {
public:
    using label_builder::label_builder;

protected:
    SP<control> make() override;
};

class label_with_border_builder : public label_builder {
public:
    using label_builder::label_builder;
    // Only at creation.
    uint8_t lowered = 1;

protected:
    SP<control> make() override;
};

// Not a label_builder: it has its own update and accepts for eliding_label_control, and carries no
// attributes.
class eliding_label_builder : public basic_control_builder {
public:
    explicit eliding_label_builder(std::string text) : text(std::move(text)) {}

    std::string text;
    std::string tool_tip;
    // Copied to the label on every update, so a reused label follows a change.
    bool tool_tip_only_when_elided = false;

    void update(control& existing) override;

protected:
    SP<control> make() override;
    bool accepts(control* existing) override;
};
