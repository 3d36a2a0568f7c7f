// Follows the logical lines a band walk lays out: the top of each line's first visual line, the
// bottom of its last, its first and end positions and its index.
#pragma once

#include "text/storage/layout/layout_walks.h"
#include "text/storage/model/token_storage.h"

#include <functional>
#include <utility>
#include <vector>

struct logical_line {
    double top = 0;
    double bottom = 0;
    double text_y = 0;
    // -1 when the walk began inside the line.
    int64_t first = -1;
    int64_t end = 0;
    // Counted from the row of the walk's first position.
    int64_t index = 0;
};

// Whether a line is one of the lines given by (first, end) positions: by its first position, or
// by its end when wrapping and the walk began inside it.
bool line_listed(const logical_line& line, bool word_wrap,
                 const std::vector<std::pair<int64_t, int64_t>>& lines);

// Follows the logical lines a band walk lays out and hands each one on when it ends.
class line_tracker : public walk_sink {
public:
    line_tracker(TokenStorage& storage, std::function<void(const logical_line&)> done)
        : storage_(storage), done_(std::move(done)) {}

    void node_entered(const line_layout& l, int64_t begin, int64_t) override {
        if (started_)
            return;
        started_ = true;
        line_.top = l.y;
        line_.text_y = l.y + l.pad_above + l.block_height;
        const bool at_line_start = begin == 0 || storage_.char_at(begin - 1) == U'\n';
        line_.first = at_line_start ? begin : -1;
        line_.index = storage_.row_at(begin);
    }
    void text(const line_layout& l, const char32_t*, uint32_t, int64_t, double, double) override { seen(l); }
    void fold_marker(const line_layout& l, const text_region&, double, double) override { seen(l); }
    void line_feed(const line_layout& l, int64_t position, double, double) override {
        seen(l);
        line_.end = position + 1;
    }
    void line_closing(const line_layout& l, bool logical_end) override {
        if (!logical_end)
            return;
        line_.bottom = l.y + l.line_height;
        const int64_t next = line_.end;
        const int64_t index = line_.index + 1;
        done_(line_);
        line_ = {};
        line_.first = next;
        line_.index = index;
        line_.top = l.y + l.line_height;
        line_.text_y = line_.top + l.pad_above;
        last_bottom = line_.top + l.fresh_line_height();
        fresh_ = true;
    }
    // The last line, which has no line feed.
    void finish(double bottom, int64_t size) {
        if (!started_)
            return;
        line_.bottom = bottom;
        line_.end = size;
        done_(line_);
    }
    double last_bottom = 0;

private:
    void seen(const line_layout& l) {
        if (fresh_) {
            fresh_ = false;
            line_.first = l.position;
            line_.text_y = l.y + l.pad_above + l.block_height;
        }
        last_bottom = l.y + l.line_height;
    }

    TokenStorage& storage_;
    std::function<void(const logical_line&)> done_;
    logical_line line_;
    bool started_ = false;
    bool fresh_ = false;
};
