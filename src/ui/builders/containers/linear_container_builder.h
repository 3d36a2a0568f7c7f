// The builder of a row or column: children matched by key or position, some sharing the spare length, some
// centred across the axis.
#pragma once

#include <cstdint>
#include <memory>

#include "ui/builders/protocol/control_builder.h"

class linear_container_builder : public basic_control_builder {
public:
    // linear_container_control::row or ::column.
    explicit linear_container_builder(int32_t orientation) : orientation(orientation) {}

    int32_t orientation;
    // Bit i: child i shares the spare length.
    int32_t expand_mask = 0;
    // Bit i: child i is centred across the axis.
    int32_t centre_mask = 0;
    uint8_t fill_cross = 0;
    // The child that becomes the container's focused child when made, or -1.
    int32_t focus_index = -1;
    builder_list children;

    void add(std::unique_ptr<control_builder> child);
    void add_centred(std::unique_ptr<control_builder> child);
    void add_expanding(std::unique_ptr<control_builder> child);
    void add_expanding_centred(std::unique_ptr<control_builder> child);

    void update(control& existing) override;

protected:
    SP<control> make() override;
    // A linear container of the same orientation that is not a radio button list.
    bool accepts(control* existing) override;

private:
    void add_with(std::unique_ptr<control_builder> child, bool expanding, bool centred);
};
