// The hint bubble: a themed body holding one label per line of its text, and a stem on the side
// that faces the control the hint belongs to.
#pragma once

#include <cstdint>
#include <string>

#include "platform/geometry.h"
#include "ui/controls/tree/control.h"

class linear_container_control;
class themed_container_control;
class themed_control;

// Where a hint lies relative to its owner.
enum hint_side : int32_t {
    hint_side_left = 0,
    hint_side_top = 1,
    hint_side_right = 2,
    hint_side_bottom = 3,
};

// Main thread. Its size is fixed by its text and side; the body's class is "hint_control <side>",
// the stem's "hint_stem <side>", each line's "hint_label".
class hint_control : public control {
public:
    hint_control();

    const std::string& text() const { return text_; }
    // One line label per newline-separated piece, in order.
    void set_text(const std::string& text);
    int32_t side() const { return side_; }
    void set_side(int32_t side);
    // The body's preferred size with that side's class.
    vec2 size_for_side(int32_t side);

    themed_control* stem() const { return stem_.get(); }
    themed_container_control* body() const { return body_.get(); }
    linear_container_control* lines() const { return lines_.get(); }

    // Minimum, maximum and preferred are the body's size for the current side.
    measure_result measure(vec2 available) override;
    void child_measure_changed(control* child) override;
    // The body fills the hint; the stem sits on the edge facing the owner, centred along it.
    void on_layout() override;

protected:
    ~hint_control() override;

private:
    void measure_sides(vec2 available);

    std::string text_;
    SP<themed_control> stem_;
    SP<themed_container_control> body_;
    SP<linear_container_control> lines_;
    int32_t side_ = hint_side_bottom;
    bool sizes_valid_ = false;
    bool measuring_ = false;
    vec2 side_sizes_[4];
};
