// A monospace-grid stand-in for the text layout: every code point takes one cell of the base
// font's "M" advance, a row is the font's line height plus the paddings, lines never wrap and
// folded text takes no cells. The factory counts the layouts it made.
#pragma once

#include "render/text/cached_char_advance.h"
#include "text/buffer/view/token_layout.h"
#include "text/storage/model/token_storage.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

// Caches no positions: each query walks the whole storage again, so edits and new folds show at
// once, at a cost that grows with the text. The storage and folds reached through request must
// outlive the layout.
class grid_layout : public token_layout {
public:
    explicit grid_layout(const token_layout_request& request) : request(request) {
        UnicodeFont* font = request.settings.base_font;
        cell = font ? double(cached_char_advance(*font, 'M')) : 8.0;
        row_height = (font ? double(font->line_height) : 16.0) + double(request.settings.line_padding_top) +
                     double(request.settings.line_padding_bottom);
    }

    int64_t point_to_position(vec2 point, hit_mode mode) override {
        last_mode = mode;
        const std::vector<cell_at> cells = walk();
        const int64_t row = std::max<int64_t>(0, int64_t(std::floor(point.y / row_height)));
        // Rounds to the nearest cell edge, so with cells 8 wide an x of 12 (1.5 cells) goes to
        // column 2 and an x of 11 to column 1.
        const double column = std::max(0.0, std::round(point.x / cell));
        int64_t best = -1;
        // Columns do not shrink along a row, so the last match wins: a point past the end of a row
        // gives the row's last position, and one on a fold gives the position behind it.
        for (const cell_at& c : cells) {
            if (c.row > row)
                break;
            if (c.row == row && (best < 0 || double(c.column) <= column))
                best = c.pos;
        }
        // A point below the last row gives the end of the text.
        return best >= 0 ? best : cells.back().pos;
    }
    vec2 position_to_point(int64_t pos) override {
        const std::vector<cell_at> cells = walk();
        // The last cell at or before pos is used, so a position inside a fold is placed at the
        // fold's start.
        cell_at at = cells.front();
        for (const cell_at& c : cells)
            if (c.pos <= pos)
                at = c;
        return {double(at.column) * cell,
                double(at.row) * row_height + double(request.settings.line_padding_top)};
    }
    vec2 position_to_point_at_x(int64_t pos, double x) override { return {x, position_to_point(pos).y}; }
    vec2 extent() override {
        const std::vector<cell_at> cells = walk();
        int64_t widest = 0;
        for (const cell_at& c : cells)
            widest = std::max(widest, c.column);
        // Counts rows from the last cell, so an empty text is still one row high.
        return {double(widest) * cell, double(cells.back().row + 1) * row_height};
    }
    text_region visible_range(const rect& area) override {
        const int64_t first = int64_t(std::floor(area.y0 / row_height));
        // The bottom edge is exclusive: with rows 16 high, a y1 of 32 gives last = 1, and row 2 is
        // left out.
        const int64_t last = int64_t(std::ceil(area.y1 / row_height)) - 1;
        int64_t begin = -1, end = 0;
        for (const cell_at& c : walk())
            if (c.row >= first && c.row <= last) {
                if (begin < 0)
                    begin = c.pos;
                end = c.pos;
            }
        // When no row lies in the area, begin is still -1 and the result becomes the empty region
        // 0 to 0.
        return {std::max<int64_t>(begin, 0), end, -1.0};
    }
    float line_numbers_width(bool line_numbers) override {
        if (!line_numbers)
            return 0;
        const int64_t lines = request.storage->line_count();
        // One cell per digit of the line count plus two spare: 120 lines take 5 cells.
        return float(std::to_string(lines).size() + 2) * float(cell);
    }

    token_layout_request request;
    double cell = 8;
    double row_height = 16;
    // Only recorded for tests to read; it has no effect on the position found.
    hit_mode last_mode = hit_mode::plain;

private:
    struct cell_at {
        int64_t pos, row, column;
    };
    // Every caret position outside folds' interiors, with its row and column.
    std::vector<cell_at> walk() const {
        std::vector<cell_at> out;
        const std::u32string text = request.storage->text(0, request.storage->size());
        const std::vector<text_region>* folds = request.folds ? &request.folds->folded_regions() : nullptr;
        int64_t row = 0, column = 0;
        // Without an end condition here, the position behind the last character is recorded before
        // the break. The list therefore has at least one entry, which the calls to front() and
        // back() rely on.
        for (int64_t pos = 0;; ++pos) {
            if (folds)
                for (const text_region& f : *folds)
                    if (pos == std::min(f.a, f.b) && pos < std::max(f.a, f.b)) {
                        // Both ends of a fold are recorded at the same column. In "abcd" with 1 to
                        // 3 folded, positions 0, 1, 3 and 4 get columns 0, 1, 1 and 2.
                        out.push_back({pos, row, column});
                        pos = std::max(f.a, f.b);
                    }
            out.push_back({pos, row, column});
            if (pos >= int64_t(text.size()))
                break;
            // The line feed's own position was recorded on the row it ends; only what follows
            // moves to the next row.
            if (text[size_t(pos)] == U'\n') {
                ++row;
                column = 0;
            } else {
                ++column;
            }
        }
        return out;
    }
};

// The count lets a test tell whether a layout was made again or reused.
class grid_layout_factory : public token_layout_factory {
public:
    SP<token_layout> make_layout(const token_layout_request& request) override {
        ++made;
        return make_sp<grid_layout>(request);
    }
    int made = 0;
};
