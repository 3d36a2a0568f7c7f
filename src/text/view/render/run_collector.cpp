// Collecting the runs and line records of a frame.
#include "text/view/render/run_collector.h"

#include "text/storage/tree/chunk.h"
#include "text/syntax/schemes/selector_styler.h"

#include <algorithm>

// Turns the callbacks of a layout walk into flat lists for painting. A chunk callback picks the
// current style, and the text and line feed callbacks after it build runs from that chunk and
// style, so a node must be announced before its chunks and a chunk before its text. Closing a
// visual line without a logical end sets a wrap flag, which the next text uses to open a new line
// record and to record the gaps beside the break.
bool styled_run::is_newline() const {
    return end == first + 1 && source && source->characters()[first] == U'\n';
}

run_collector::run_collector(Styler* styler, const scope_style& plain, const scope_style* debug_styles,
                             double area_right, double tab_width)
    : styler_(styler), plain_(plain), debug_(debug_styles), area_right_(area_right), tab_width_(tab_width) {}

void run_collector::node_entered(const line_layout&, int64_t, int64_t) {
    ++nodes_;
}

void run_collector::chunk_entered(const line_layout&, const chunk& c, uint32_t index) {
    chunk_ = &c;
    if (debug_) {
        // Picks one of four styles: in the second node, chunk 3 gets 2 * 1 + 1 = 3. The node count
        // is already raised here, hence the minus one.
        style_ = &debug_[2 * ((nodes_ - 1) % 2) + index % 2];
        return;
    }
    // Neighbouring chunks mostly share a scope: look the style up only when it changes.
    if (have_style_ && style_scope_ == c.scope)
        return;
    // The flag tells a null scope already looked up from no lookup yet, since both leave
    // style_scope_ null.
    have_style_ = true;
    style_scope_ = c.scope;
    const scope_style* found = styler_ && c.scope ? styler_->style_for_scope(c.scope) : nullptr;
    style_ = found ? found : &plain_;
}

void run_collector::add_run(const line_layout& l, const char32_t* chars, uint32_t count, int64_t position,
                            double x, double right) {
    styled_run run;
    run.style = style_ ? style_ : &plain_;
    run.source = chunk_;
    run.piece_first = uint32_t(chars - chunk_->characters());
    run.piece_end = run.piece_first + count;
    run.first = run.piece_first;
    run.end = run.piece_end;
    run.x = run.part_x = x;
    run.right = run.part_right = right;
    run.top = l.y + l.pad_above;
    run.line_height = l.line_height;
    run.position = position;
    if (!l.content_started)
        run.flags |= run_flag::leading;
    if (chunk_->flags & chunk_flag::trailing_blank)
        run.flags |= run_flag::trailing;
    const bool background = run.style->background.a != 0;
    // A background carries on across a soft wrap: with the last run ending at 300 and the area at
    // 500, the gaps are 300 to 500 on the old line and 0 to x on the new one, both under the new
    // run's style. After a line feed there are none.
    if (wrapped_ && background && !runs.empty() && !runs.back().is_newline()) {
        const styled_run& previous = runs.back();
        const double previous_top = previous.top - l.pad_above;
        gaps[run.style].push_back(
            {previous.right, previous_top, area_right_, previous_top + previous.line_height});
        gaps[run.style].push_back({0, l.y, x, l.y + l.line_height});
    }
    wrapped_ = false;
    runs.push_back(run);
}

void run_collector::text(const line_layout& l, const char32_t* chars, uint32_t count, int64_t position,
                         double x, double right) {
    if (!chunk_)
        return;
    // This must precede add_run, which clears the wrap flag tested here.
    visual_line_started(l);
    add_run(l, chars, count, position, x, right);
}

void run_collector::line_feed(const line_layout& l, int64_t position, double x, double advance) {
    if (!chunk_)
        return;
    // A line feed is a chunk of its own.
    add_run(l, chunk_->characters(), 1, position, x, x + advance);
}

void run_collector::fold_marker(const line_layout& l, const text_region&, double x, double right) {
    visual_line_started(l);
    fold_boxes.push_back({x, l.y + l.pad_above, right, l.y + l.pad_above});
}

void run_collector::line_closing(const line_layout& l, bool logical_end) {
    // The record was made when the line began, so a height that has grown since is taken over
    // here.
    if (!lines.empty())
        lines.back().height = std::max(lines.back().height, l.line_height);
    wrapped_ = !logical_end;
}

void run_collector::visual_line_started(const line_layout& l) {
    // Text moving onto a new visual line starts a record of its own.
    if (wrapped_ && l.content_started)
        add_line(l, false);
}

void run_collector::indent_measured(const line_layout& l, uint16_t) {
    add_line(l, !l.content_started);
}

void run_collector::add_line(const line_layout& l, bool white) {
    line_record line;
    line.top = l.y;
    line.height = l.line_height;
    line.tab_width = tab_width_;
    line.white = white;
    line.level = l.level;
    std::copy(l.closed_levels, l.closed_levels + 32, line.counters);
    lines.push_back(line);
}
