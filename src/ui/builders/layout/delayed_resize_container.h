// A container that follows its child's height with a short animation, or holds its last size, and
// its builder.
#pragma once

#include <cstdint>
#include <memory>

#include "ui/builders/containers/basic_container_builder.h"
#include "ui/controls/tree/basic_container_control.h"

// Main thread.
class delayed_resize_container_control : public basic_container_control {
public:
    bool follow_size() const { return follow_size_; }
    // Switching it on animates from the held height to the child's (once the child was measured).
    void set_follow_size(bool follow);
    bool measured() const { return measured_; }
    // The size the container reports.
    vec2 size() const { return size_; }
    // Stores the size and tells the parent when it changed.
    void set_size(vec2 size);

    measure_result measure(vec2 available) override;
    // Passed on only while following.
    void child_measure_changed(control* child) override;

protected:
    ~delayed_resize_container_control() override = default;

private:
    bool follow_size_ = true;
    bool measured_ = false;
    vec2 size_;
};

class delayed_resize_container_builder : public basic_container_builder {
public:
    delayed_resize_container_builder(std::unique_ptr<control_builder> child, bool follow_size)
        : basic_container_builder(std::move(child)), follow_size(follow_size) {}

    uint8_t follow_size;

    void update(control& existing) override;

protected:
    SP<control> make() override;
    bool accepts(control* existing) override;
};
