// The gutter left of the text: the interface that paints one logical line's gutter, and the text
// view's own painter with line numbers, region icons, modification marks and deletion markers.
#pragma once

#include "core/base/color.h"
#include "platform/geometry.h"

#include <cstdint>
#include <functional>
#include <vector>

class Canvas;
class UnicodeFont;
struct view_settings;

class gutter_renderer {
public:
    virtual ~gutter_renderer() = default;
    // line_key: the line's first position, -1 when the walk began inside it.
    virtual void draw_line(Canvas& canvas, double text_y, double top, double bottom, int64_t index,
                           bool caret_line, bool selection_line, int64_t line_key) = 0;
    // A second pass over the lines, for what goes over all of them.
    virtual void draw_after(Canvas& canvas, double text_y, double top, double bottom, int64_t index,
                            int64_t line_key) = 0;
    // Where the gutter's own columns end, and the gap before the text.
    virtual double gutter_extent() const = 0;
    virtual double text_inset() const = 0;
};

// Draws a loaded texture tinted into a rectangle.
using texture_drawer = std::function<void(Canvas& canvas, int32_t texture, rect box, rgba8 tint)>;

struct gutter_icon {
    int64_t line_key = 0;
    int32_t texture = 0;
    rgba8 tint;
};

namespace mark_kind {
inline constexpr uint32_t none = 0;
inline constexpr uint32_t modified = 1;
inline constexpr uint32_t added = 2;
inline constexpr uint32_t added_again = 3;
inline constexpr uint32_t added_last = 4;
inline constexpr uint32_t deleted_before = 5;
inline constexpr uint32_t deleted_after = 6;
} // namespace mark_kind

struct gutter_inputs {
    // The line-number column width of the view.
    double number_column_x = 0;
    // The caret's line for relative numbers; -1 for absolute ones.
    int64_t relative_base = -1;
    // The buffer has a reference to compare against (for a "mini_diff" of "auto").
    bool has_reference = false;
    UnicodeFont* font = nullptr;
    // Sorted by line key.
    std::vector<gutter_icon> icons;
    // One kind per line from first_marked_line on.
    std::vector<uint32_t> marks;
    int64_t first_marked_line = 0;
    // 0 when there is none.
    int32_t deletion_marker = 0;
    texture_drawer draw_texture;
};

class default_gutter_renderer : public gutter_renderer {
public:
    default_gutter_renderer(const view_settings& settings, gutter_inputs inputs);

    void draw_line(Canvas& canvas, double text_y, double top, double bottom, int64_t index, bool caret_line,
                   bool selection_line, int64_t line_key) override;
    void draw_after(Canvas& canvas, double text_y, double top, double bottom, int64_t index,
                    int64_t line_key) override;
    double gutter_extent() const override { return extent_; }
    double text_inset() const override { return inset_; }

    double mark_column_width() const { return mark_column_; }

private:
    uint32_t mark_at(int64_t index) const;

    gutter_inputs in_;
    bool draw_numbers_;
    bool draw_marks_;
    bool highlight_numbers_;
    double extent_;
    double inset_;
    double mark_bar_;
    double mark_column_;
    rgba8 foreground_;
    rgba8 foreground_highlight_;
    rgba8 modified_;
    rgba8 added_;
    rgba8 deleted_;
};
