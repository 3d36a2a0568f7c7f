// Scroll areas made or brought up to date, parts included.
#include "ui/builders/containers/scroll_area_builder.h"

#include "ui/controls/tree/focus.h"
#include "ui/widgets/scroll/scroll_area_control.h"

namespace {

// The target of a content that has no scroll target of its own: it only remembers the offset the
// area shows, and scrolls both ways.
class plain_scroll_target final : public scroll_target {
public:
    void set_scroller(scroller*) override {}
    void set_visible_rect(const rect&, const rect&) override {}
    void set_scroll_position(vec2 position) override { position_ = position; }
    vec2 scroll_position() override { return position_; }
    bool scrolls_horizontally() override { return true; }

private:
    vec2 position_;
};

// Holds the plain target so that it outlives the area's use of it (bases are destroyed last).
struct plain_target_holder {
    plain_scroll_target plain_target;
};

class plain_content_scroll_area final : private plain_target_holder, public scroll_area_control {
public:
    explicit plain_content_scroll_area(control* content) : scroll_area_control(content, &plain_target) {}

protected:
    ~plain_content_scroll_area() override = default;
};

void copy_flags(const scroll_area_builder& b, scroll_area_control& area) {
    area.keep_top = b.stick_to_top != 0;
    area.keep_bottom = b.stick_to_bottom != 0;
    area.horizontal_wheel = b.wheel_scrolls_horizontally != 0;
}

void reconcile_part(scroll_area_control& area, scroll_edge edge, control_builder* builder) {
    control* current = area.part(edge);
    const SP<control> made = create_or_update_child(builder, current);
    if (made.get() != current)
        area.set_part(edge, made.get());
}

} // namespace

SP<control> scroll_area_builder::create() {
    const SP<control> made = content->create();
    auto* target = content_decides_scrolling ? dynamic_cast<scroll_target*>(made.get()) : nullptr;
    SP<scroll_area_control> area(target ? new scroll_area_control(made.get(), target)
                                        : new plain_content_scroll_area(made.get()));
    copy_flags(*this, *area);
    if (top_part) {
        const SP<control> top = top_part->create();
        if (top) {
            top->set_layer(-1);
            area->set_part(scroll_edge_top, top.get());
            focus(*top, area.get());
        }
    }
    if (bottom_part)
        area->set_part(scroll_edge_bottom, bottom_part->create().get());
    if (right_part)
        area->set_part(scroll_edge_right, right_part->create().get());
    if (!area->part(scroll_edge_top))
        focus(*made, area.get());
    update_basic(*area);
    return area;
}

void scroll_area_builder::update(control& existing) {
    auto& area = static_cast<scroll_area_control&>(existing);
    update_basic(area);
    copy_flags(*this, area);
    content->update(*area.content());
    reconcile_part(area, scroll_edge_top, top_part.get());
    reconcile_part(area, scroll_edge_bottom, bottom_part.get());
    reconcile_part(area, scroll_edge_right, right_part.get());
}

bool scroll_area_builder::can_update(control* existing) {
    return dynamic_cast<scroll_area_control*>(existing) != nullptr;
}
