// A tool-bar row of three groups: a left group, a centred group and a right group; when room runs
// out the left group hides first. Its builder.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ui/builders/protocol/control_builder.h"
#include "ui/controls/tree/control.h"

// Main thread.
class group_layout_control : public control {
public:
    group_layout_control();

    // The children in order (each also a child in the tree).
    std::vector<SP<control>> items;
    double spacing;
    double margin;
    // The first leading_count items form the left group, the last (up to) trailing_count the right.
    uint64_t leading_count = 0;
    uint64_t trailing_count = 0;

    // A primary press is taken; other buttons are refused without reaching the base.
    bool handle_event(const px_event_t& event) override;
    measure_result measure(vec2 available) override;
    void child_measure_changed(control* child) override;
    void on_children_changed() override;
    void on_layout() override;

protected:
    ~group_layout_control() override = default;

private:
    bool measure_valid_ = false;
    vec2 cached_size_;
};

class group_layout_builder : public control_builder {
public:
    // Unscaled.
    double spacing = 4;
    double margin = 4;
    uint64_t leading_count = 0;
    uint64_t trailing_count = 0;
    builder_list children;

    void add(std::unique_ptr<control_builder> child) { children.push_back(std::move(child)); }

    void update(control& existing) override;

protected:
    SP<control> make() override;
    bool accepts(control* existing) override;
};
