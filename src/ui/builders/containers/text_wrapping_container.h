// A container that lets wrapped text (or any scroll target) inside an outer scroll area know which
// part of it is on screen, so that it lays out and paints only that part.
#pragma once

#include <memory>

#include "platform/geometry.h"
#include "ui/builders/containers/scrollable_container.h"
#include "ui/builders/protocol/control_builder.h"
#include "ui/controls/tree/control.h"
#include "ui/widgets/scroll/scroll_target.h"

// Main thread. The content is the first child and fills the container.
class text_wrapping_container_control : public control, public scroll_data_source::subscriber {
public:
    // content: the first child's scroll-target face, or none.
    explicit text_wrapping_container_control(scroll_target* content) : content_(content) {}

    scroll_data_source* source() const { return source_; }
    // Puts another content in place of the current one (none leaves the container empty).
    void replace_content(control* content);

    // The content's measure for the same size; its notices during that are ignored.
    measure_result measure(vec2 available) override;
    void child_measure_changed(control* child) override;
    // Listens to the nearest scroll data source above the new parent.
    void on_ancestors_changed() override;
    void on_layout() override;

    // The outer visible rectangle, in the container's coordinates and as wide as the container,
    // goes to the content.
    void visible_rect_changed(const rect& visible) override;

protected:
    ~text_wrapping_container_control() override;

private:
    void unsubscribe();

    rect last_visible_ = scrollable_container_control::no_visible_rect;
    scroll_target* content_;
    scroll_data_source* source_ = nullptr;
    bool measuring_ = false;
};

class text_wrapping_container_builder : public control_builder {
public:
    explicit text_wrapping_container_builder(std::unique_ptr<control_builder> content)
        : content(std::move(content)) {}

    std::unique_ptr<control_builder> content;

    // Updates the content in place; a content of another kind is replaced, as the builder could
    // not bring it up to date.
    void update(control& existing) override;

protected:
    SP<control> make() override;
    bool accepts(control* existing) override;
};
