// The control tree the control-tree benchmark paints, shared with the tests that paint it through
// both renderers: a 1920 x 1080 root of 50 rows x 40 cells (about 2,000 controls), each cell a
// rounded rectangle with a short label.
#pragma once

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "core/memory/ref_counted.h"
#include "platform/font/font_lookup.h"
#include "render/px_render_context.h"
#include "ui/controls/tree/control.h"

namespace sample_tree {

constexpr int width = 1920;
constexpr int height = 1080;
constexpr int rows = 50;
constexpr int columns = 40;

inline px_font* label_font() {
    static px_font* font =
        px_get_font("DejaVu Sans", 11, font_option::directwrite | font_option::subpixel_antialias);
    return font;
}

// A rounded rectangle with a short label; a new text is shaped at once and asks for layout.
class cell_control : public control {
public:
    explicit cell_control(const std::string& text) { set_text(text); }

    void set_text(const std::string& text) {
        if (text == text_)
            return;
        text_ = text;
        label_ = label_font()->font->shape_utf8(text_.data(), text_.size());
        invalidate();
        if (parent())
            parent()->child_measure_changed(this);
    }

    void draw(px_render_context& context, rect) override {
        rect r{1, 1, width() - 1, height() - 1};
        float radii[4] = {3, 3, 3, 3};
        border_style border;
        context.draw_rounded_rect(&r, rgba8{0xff3a3430u}, radii, &border);
        context.draw_glyphs(label_font(), {4, 3}, rgba8{0xffe8e8e8u}, label_.get(), false);
    }

protected:
    ~cell_control() override = default;

private:
    std::string text_;
    fx_layout_ptr label_;
};

// Places its children side by side (a row) or one under the other (the window's root).
class strip_control : public control {
public:
    explicit strip_control(bool horizontal) : horizontal_(horizontal) {}

    void on_layout() override {
        int count = 0;
        for (control* c = first_child(); c; c = c->next_sibling())
            ++count;
        const double step = (horizontal_ ? width() : height()) / count;
        int i = 0;
        for (control* c = first_child(); c; c = c->next_sibling(), ++i) {
            const double start = std::floor(step * i), end = std::floor(step * (i + 1));
            c->set_bounds(horizontal_ ? rect{start, 0, end, height()} : rect{0, start, width(), end});
        }
    }
    void child_measure_changed(control*) override { mark_layout_dirty(); }
    bool needs_own_paint_scope() override { return false; }
    void draw(px_render_context& context, rect clip) override {
        if (horizontal_)
            return;
        rect_style fill;
        fill.color = rgba8{0xff202020u};
        context.draw_rect(&clip, fill);
    }
    // A root without a window keeps what it would pass to the window as the next frame's damage.
    void invalidate_rect(rect r) override {
        if (parent() || window())
            control::invalidate_rect(r);
        else
            damage.push_back(r);
    }

    std::vector<rect> damage;

private:
    bool horizontal_;
};

// The rows and their cells under the root.
inline void fill_tree(strip_control& root, std::vector<cell_control*>& cells) {
    for (int r = 0; r < rows; ++r) {
        SP<strip_control> row(new strip_control(true));
        for (int c = 0; c < columns; ++c) {
            SP<cell_control> cell(new cell_control("r" + std::to_string(r) + "c" + std::to_string(c)));
            row->add_child(cell.get());
            cells.push_back(cell.get());
        }
        root.add_child(row.get());
    }
}

inline void mark_containers_dirty(strip_control& root) {
    root.mark_layout_dirty();
    for (control* row = root.first_child(); row; row = row->next_sibling())
        row->mark_layout_dirty();
}

inline cell_control* middle_cell(const std::vector<cell_control*>& cells) {
    return cells[std::size_t(rows / 2 * columns + columns / 2)];
}

} // namespace sample_tree
