// Draws one line's cell of the blame gutter: at the start of each commit's block the clock (its
// opacity tells the commit's age) and the commit's short id with the author's initials; on every
// line the line number and the commit's colour bar. Lines of other commits fade while one commit
// is highlighted.
#pragma once

#include "corvane/diff/file/shared_parts.h"

#include "corvane/diff/blame/blame_colors.h"
#include "corvane/diff/blame/blame_line.h"
#include "ostrel/objects/object_id.h"
#include "text/view/render/gutter_renderer.h"

#include <cstdint>
#include <vector>

class UnicodeFont;

class blame_gutter_renderer : public gutter_renderer {
public:
    struct inputs {
        const blame_palette* colors = nullptr;
        const std::vector<blame_line>* entries = nullptr;
        ostrel::object_id highlighted_commit;
        // The whole gutter, and the gap between it and the text.
        double width = 0;
        double margin = 0;
        rgba8 text_color;
        rgba8 icon_color;
        UnicodeFont* font = nullptr;
        int32_t icon = 0;
        // Draws a texture tinted into a box; nothing without one.
        texture_drawer draw_texture;
    };

    explicit blame_gutter_renderer(inputs in) : in_(std::move(in)) {}

    void draw_line(Canvas& canvas, double text_y, double top, double bottom, int64_t index, bool caret_line,
                   bool selection_line, int64_t line_key) override;
    void draw_after(Canvas&, double, double, double, int64_t, int64_t) override {}
    double gutter_extent() const override { return in_.width - in_.margin; }
    double text_inset() const override { return in_.margin; }

private:
    inputs in_;
};
