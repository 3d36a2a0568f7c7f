// Scroll areas with a target of their own for contents that do not decide their scrolling.
#include "ui/widgets/scroll/scroll_area_factory.h"

#include <memory>

#include "ui/widgets/scroll/scroll_area_control.h"
#include "ui/widgets/scroll/scroll_target.h"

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

// The content's own target for an area that does not let the content decide the directions: every
// question but those two goes to the content.
class both_ways_scroll_target final : public scroll_target {
public:
    explicit both_ways_scroll_target(scroll_target& content) : content_(content) {}
    void set_scroller(scroller* s) override { content_.set_scroller(s); }
    void set_visible_rect(const rect& visible, const rect& destination) override {
        content_.set_visible_rect(visible, destination);
    }
    void set_scroll_position(vec2 position) override { content_.set_scroll_position(position); }
    vec2 scroll_position() override { return content_.scroll_position(); }
    vec2 line_step() override { return content_.line_step(); }
    vec2 overscroll_before() override { return content_.overscroll_before(); }
    vec2 overscroll_after() override { return content_.overscroll_after(); }
    vec2 overscroll_margin() override { return content_.overscroll_margin(); }
    bool keeps_overscroll() override { return content_.keeps_overscroll(); }
    bool scrolls_vertically() override { return true; }
    bool scrolls_horizontally() override { return true; }
    bool has_light_background() override { return content_.has_light_background(); }
    bool background_color(rgba8& color) override { return content_.background_color(color); }

private:
    scroll_target& content_;
};

// Holds the area's own target so that it outlives the area's use of it (bases are destroyed last).
struct owned_target_holder {
    explicit owned_target_holder(std::unique_ptr<scroll_target> target) : owned_target(std::move(target)) {}
    std::unique_ptr<scroll_target> owned_target;
};

class owned_target_scroll_area final : private owned_target_holder, public scroll_area_control {
public:
    owned_target_scroll_area(control* content, std::unique_ptr<scroll_target> target)
        : owned_target_holder(std::move(target)), scroll_area_control(content, owned_target.get()) {}

protected:
    ~owned_target_scroll_area() override = default;
};

} // namespace

scroll_area_control* make_scroll_area(control* content, bool content_decides) {
    auto* own = dynamic_cast<scroll_target*>(content);
    if (own && content_decides)
        return new scroll_area_control(content, own);
    if (own)
        return new owned_target_scroll_area(content, std::make_unique<both_ways_scroll_target>(*own));
    return new owned_target_scroll_area(content, std::make_unique<plain_scroll_target>());
}
