// The builder of a scroll area around a content, with optional parts docked at its edges.
#pragma once

#include <cstdint>
#include <memory>

#include "ui/builders/protocol/control_builder.h"

class scroll_area_builder : public basic_control_builder {
public:
    // The content's builder must always be of the kind that made the area's content: update
    // brings the content up to date in place and never replaces it.
    explicit scroll_area_builder(std::unique_ptr<control_builder> content) : content(std::move(content)) {}

    std::unique_ptr<control_builder> content;
    // A missing part builder removes the part on update.
    std::unique_ptr<control_builder> top_part;
    std::unique_ptr<control_builder> bottom_part;
    std::unique_ptr<control_builder> right_part;
    // An area scrolled to the top stays there when the content grows.
    uint8_t stick_to_top = 1;
    // An area scrolled to the end stays there when the content grows.
    uint8_t stick_to_bottom = 1;
    // An area scrolled to its right end stays there when the content widens.
    uint8_t stick_to_right = 1;
    // A content with a scroll target of its own decides the directions it scrolls; otherwise, or
    // for a content without one, the area scrolls both ways. Read at creation.
    uint8_t content_decides_scrolling = 1;
    // The wheel scrolls sideways.
    uint8_t wheel_scrolls_horizontally = 0;

    void update(control& existing) override;

protected:
    SP<control> make() override;
    bool accepts(control* existing) override;
};
