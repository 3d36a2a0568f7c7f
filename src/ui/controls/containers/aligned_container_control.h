// A themed container that places its one child at a side or the centre of its content area, at the
// child's minimum, preferred or maximum size.
#pragma once

#include <cstdint>

#include "ui/controls/containers/container_insets.h"
#include "ui/controls/containers/themed_container_control.h"

// Main thread. Its class record is the themed container's.
class aligned_container_control : public themed_container_control {
public:
    // alignment_flags; builders set one flag per axis.
    uint32_t alignment() const { return placement_.alignment; }
    void set_alignment(uint32_t alignment);
    // aligned_size_mode
    int32_t size_mode() const { return placement_.size_mode; }
    void set_size_mode(int32_t mode);
    // Moves the child from where the alignment puts it.
    vec2 offset() const { return placement_.offset; }
    void set_offset(vec2 offset);

    // The child's measure inside the margins; the margins are added to the minimum and preferred
    // sizes only.
    measure_result measure(vec2 available) override;
    void on_layout() override;

protected:
    ~aligned_container_control() override = default;

private:
    void placement_changed();

    aligned_placement placement_;
};
