// The hint bubble's lines, side classes and layout.
#include "ui/builders/hints/hint_control.h"

#include "ui/controls/containers/linear_container_control.h"
#include "ui/controls/containers/themed_container_control.h"
#include "ui/widgets/labels/label_control.h"

namespace {

// Class texts are kept by pointer, so they live here for the whole run.
constexpr const char* body_classes[4] = {"hint_control left", "hint_control top", "hint_control right",
                                         "hint_control bottom"};
// Indexed by hint_side like the body's classes, so both arrays must keep the order left, top,
// right, bottom.
constexpr const char* stem_classes[4] = {"hint_stem left", "hint_stem top", "hint_stem right",
                                         "hint_stem bottom"};

// Any number outside the four sides, such as -1 or 7, becomes bottom, which keeps the array
// lookups in range.
int32_t valid_side(int32_t side) {
    return side >= hint_side_left && side <= hint_side_bottom ? side : hint_side_bottom;
}

} // namespace

hint_control::hint_control()
    : stem_(new themed_control), body_(new themed_container_control),
      lines_(new linear_container_control(linear_container_control::column)) {
    // The side already has its initial value here, so both classes start out as bottom. The lines
    // go inside the body, and their size therefore reaches the hint through the body's measure.
    stem_->set_class(stem_classes[side_]);
    body_->set_class(body_classes[side_]);
    add_child(stem_.get());
    add_child(body_.get());
    body_->add_child(lines_.get());
}

hint_control::~hint_control() = default;

// Rebuilds all labels when the text differs. Empty pieces keep their line: "a\n\nb" gives three
// labels with an empty one between, and "a\n" gives two.
void hint_control::set_text(const std::string& text) {
    if (text == text_)
        return;
    sizes_valid_ = false;
    text_ = text;
    while (control* line = lines_->first_child())
        lines_->remove_child(line);
    size_t start = 0;
    for (int32_t index = 0;; ++index) {
        const size_t end = text.find('\n', start);
        // For the last piece end is npos, and the huge length that results is cut by substr to the
        // rest of the text.
        const SP<label_control> line(new label_control(text.substr(start, end - start)));
        line->set_class("hint_label");
        lines_->insert_child(line.get(), index);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
}

void hint_control::set_side(int32_t side) {
    side = valid_side(side);
    if (side == side_)
        return;
    // Stored before the classes change, so a measure set off by a class change already uses the
    // new side.
    side_ = side;
    mark_layout_dirty();
    body_->set_class(body_classes[side_]);
    stem_->set_class(stem_classes[side_]);
}

// Fills the size cache for all four sides in one pass, which lets a caller compare sides without
// switching the hint to each.
void hint_control::measure_sides(vec2 available) {
    // Trying the side classes changes the body's margins: those notices are this measure's own.
    measuring_ = true;
    for (int32_t side = hint_side_left; side <= hint_side_bottom; ++side) {
        body_->set_class(body_classes[side]);
        side_sizes_[side] = body_->measure(available).preferred;
    }
    // The real class is put back while measuring_ is still set, so this last change doesn't throw
    // away the sizes just found.
    body_->set_class(body_classes[side_]);
    measuring_ = false;
    sizes_valid_ = true;
}

vec2 hint_control::size_for_side(int32_t side) {
    if (!sizes_valid_)
        measure_sides({0, 0});
    return side_sizes_[valid_side(side)];
}

measure_result hint_control::measure(vec2 available) {
    // The available space counts only when the cache is stale; later calls get the stored size
    // whatever space they offer.
    if (!sizes_valid_)
        measure_sides(available);
    const vec2 size = side_sizes_[side_];
    return {size, size, size};
}

void hint_control::child_measure_changed(control*) {
    if (measuring_)
        return;
    // A real change in the body or stem makes all four sizes stale, and the parent, if there is
    // one, hears of it too.
    sizes_valid_ = false;
    mark_layout_dirty();
    if (parent())
        parent()->child_measure_changed(this);
}

void hint_control::on_layout() {
    const double w = width(), h = height();
    body_->set_bounds(local_rect());
    const vec2 stem = stem_->measure({w, h}).preferred;
    vec2 at;
    // The stem sits opposite the side's name: a hint above its owner has it on the bottom edge. In
    // a hint 100 wide, a stem 10 wide starts at x = 45.
    switch (side_) {
    case hint_side_top:
        at = {(w - stem.x) / 2, h - stem.y};
        break;
    case hint_side_bottom:
        at = {(w - stem.x) / 2, 0};
        break;
    case hint_side_left:
        at = {w - stem.x, (h - stem.y) / 2};
        break;
    default:
        at = {0, (h - stem.y) / 2};
        break;
    }
    stem_->set_bounds({at.x, at.y, at.x + stem.x, at.y + stem.y});
}
