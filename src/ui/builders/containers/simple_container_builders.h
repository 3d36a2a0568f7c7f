// Builders of the single-child containers: themed, aligned and Tab-navigating.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/geometry.h"
#include "ui/builders/containers/basic_container_builder.h"
#include "ui/builders/protocol/control_builder.h"
#include "ui/controls/containers/container_insets.h"
#include "ui/controls/tree/basic_container_control.h"

class themed_container_builder : public basic_control_builder {
public:
    explicit themed_container_builder(std::unique_ptr<control_builder> child) : child(std::move(child)) {}

    std::unique_ptr<control_builder> child;

    void update(control& existing) override;

protected:
    SP<control> make() override;
    bool accepts(control* existing) override;
};

class aligned_container_builder : public basic_control_builder {
public:
    explicit aligned_container_builder(std::unique_ptr<control_builder> child) : child(std::move(child)) {}

    std::unique_ptr<control_builder> child;
    vec2 offset;
    // alignment_flags, one per axis; an axis without one is placed at its leading side.
    uint32_t alignment = 0;
    // Which of the child's sizes it gets.
    aligned_size_mode size_mode = aligned_size_mode::minimum;

    void update(control& existing) override;

protected:
    SP<control> make() override;
    bool accepts(control* existing) override;
};

// A container that offers every event to Tab and Shift+Tab focus navigation first.
class tab_navigation_control : public basic_container_control {
public:
    bool preview_event(const px_event_t& event) override;

protected:
    ~tab_navigation_control() override = default;
};

class tab_navigation_builder : public basic_container_builder {
public:
    using basic_container_builder::basic_container_builder;

protected:
    SP<control> make() override;
    bool accepts(control* existing) override;
};
