// The line builder: words and collapsed spaces, wrapping at break opportunities, images and inline
// blocks, the insets of decorated inline elements, and finishing lines (baseline, alignment, the
// per-line pieces of inline backgrounds and borders).
#include "ui/html/layout/layout.h"

#include "ui/html/dom/dom_node.h"

#include "ui/html/dom/computed_style.h"
#include "ui/html/layout/render_tree.h"

#include <algorithm>
#include <limits>

namespace zarirevu {

namespace {

// Turns a list of inline items into finished lines. layout_inline creates one line_builder, runs
// layout_items over the list and then calls finish for the last line. Items append runs at a pen
// position, while the builder remembers the latest place where the line may break; a word that
// passes the right edge carries the runs after that place to a new line. Vertical positions,
// alignment and the pieces of inline boxes wait for finish_line, as they depend on the whole line.
// Until then x positions are unaligned and the outer rectangles hold insets.
constexpr double not_set = std::numeric_limits<double>::infinity();
const substring one_space(" ");

// A painted inline element that the current or a coming line still has to draw. Left and top go
// back to not_set once a piece is drawn with the element still open; right and bottom stay not_set
// until its children are done. The item also identifies the box, so it must outlive the last line.
struct open_inline_box {
    const inline_item* item = nullptr;
    double left = not_set;
    double top = not_set;
    double right = not_set;
    double bottom = not_set;
    const computed_style* style = nullptr;
};

// Border and padding of the enclosing inline boxes: the first item of a box's children carries the
// left pair, its last item the right pair.
struct inline_insets {
    float border_left = 0;
    float padding_left = 0;
    float padding_right = 0;
    float border_right = 0;
};

// A paint box from inside an inline block. It waits because its vertical position depends on the
// baseline of the outer line, which finish_line computes.
struct pending_box {
    paint_box box;
    // The box's top relative to the baseline of its inline block.
    double offset = 0;
};

double text_width(const computed_style& style, substring text) {
    return style.font ? style.font->width(text) : 0;
}
double ascent_of(const computed_style& style) {
    return style.font ? style.font->ascent() : 0;
}
double descent_of(const computed_style& style) {
    return style.font ? style.font->descent() : 0;
}

// Builds one inline context. run_offsets_ runs parallel to line_.runs, so both must be appended,
// cut and carried together. finish_line and start_line reset the line but leave pen_x_ to the
// caller.
class line_builder {
public:
    // The pen starts left of the content edge by the marker's width: cursor.x 40 and marker 15
    // start at 25. Later lines start at 40.
    line_builder(document_point cursor, double available_width, std::int32_t white_space,
                 std::int32_t text_align, double marker_width, layout_result& output)
        : line_top_(cursor.y), line_start_x_(cursor.x), first_top_(cursor.y),
          available_width_(available_width), pen_x_(cursor.x - marker_width), nowrap_(white_space == 1),
          text_align_(text_align), output_(output) {}

    // after_marker: the first item is a list marker, whose no-break space already separates it from
    // the content, so whitespace right after it collapses as at the start of the context.
    void layout_items(const std::vector<inline_item>& items, document_point offset,
                      const inline_insets& insets, bool after_marker = false);

    // The last line exists only in the builder until this call. Nothing follows it, hence a
    // carried shift of 0.
    document_point finish() {
        if (!line_.runs.empty())
            finish_line(0);
        return {max_width_, total_height_};
    }

private:
    double limit() const { return line_start_x_ + available_width_; }
    void grow_max_width() { max_width_ = std::max(max_width_, pen_x_ - line_start_x_); }

    // A negative offset marks a run from an earlier line of an inline block, fixed at that
    // distance above the baseline. Otherwise the offset is room kept above the run; words, spaces
    // and images pass 0.
    void append_run(const layout_run& run, double run_offset) {
        line_.runs.push_back(run);
        run_offsets_.push_back(run_offset);
    }
    // Must follow any wrap, because wrap takes the pen from the last run, which must not yet hold
    // the relative shift. finish_line recomputes y0, so the vertical shift is also kept in raise.
    void place_new_run(document_point offset) {
        layout_run& run = line_.runs.back();
        run.box.x0 += offset.x;
        run.box.x1 += offset.x;
        run.box.y0 += offset.y;
        run.box.y1 += offset.y;
        run.raise = offset.y;
    }
    void record_break_after() {
        break_count_ = line_.runs.size();
        break_x_ = resume_x_ = pen_x_;
        space_run_at_break_ = false;
        after_space_ = false;
    }
    // expected_runs: room for as many runs as the line before held, saving the growth steps.
    void start_line(std::size_t expected_runs = 0) {
        // Needs total_height_ to include the line just ended, since line_top_ comes from it.
        line_ = layout_line{};
        line_.runs.reserve(expected_runs);
        run_offsets_.clear();
        line_top_ = first_top_ + total_height_;
        break_count_ = 0;
        space_run_at_break_ = false;
    }

    void layout_text(const inline_item& item, document_point offset, double left_inset, double right_inset);
    void layout_word(const inline_item& item, substring word, document_point offset, double left,
                     double right);
    void layout_space(const inline_item& item, document_point offset, double left, double right);
    void layout_line_break(const inline_item& item);
    void layout_image(const inline_item& item, document_point offset, double left, double right);
    void layout_inline_block(const inline_item& item);
    void layout_inline_box(const inline_item& item, document_point offset, const inline_insets& insets,
                           bool first, bool last);
    void wrap();
    void break_line();
    void finish_line(double carried_shift);
    void emit_box_pieces(double shift, double carried_shift, double content_end);

    layout_line line_;
    double line_top_;
    std::vector<double> run_offsets_;
    std::vector<pending_box> pending_boxes_;
    double line_start_x_;
    double first_top_;
    double max_width_ = 0;
    double total_height_ = 0;
    double available_width_;
    double pen_x_;
    // Runs before the latest break opportunity. With 0 there is nothing to end the line with, so
    // an overlong word stays and overflows.
    std::size_t break_count_ = 0;
    // Where the kept part ends; resume_x_ is where the carried part begins. A word ending at 50
    // and a space 4 wide give 50 and 54, so the space counts in neither line.
    double break_x_ = 0;
    double resume_x_ = 0;
    bool space_run_at_break_ = false;
    bool after_space_ = true;
    bool nowrap_;
    std::int32_t text_align_;
    layout_result& output_;
    std::vector<open_inline_box> open_boxes_;
};

// x0 already lies past the left inset, and outer.x0 holds that inset negated so that finish_line
// can reach back over it. Text passes y1 as 0, its height coming from the font; images pass their
// height.
layout_run make_run(const inline_item& item, double x0, double x1, double y1, double left, double right) {
    layout_run run;
    run.box = {x0, 0, x1, y1};
    run.outer = {-left, -double(item.style->padding_top), right, double(item.style->padding_bottom)};
    run.style = item.style;
    run.node = item.node;
    return run;
}

void line_builder::layout_items(const std::vector<inline_item>& items, document_point offset,
                                const inline_insets& insets, bool after_marker) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i == 1 && after_marker)
            after_space_ = true;
        const inline_item& item = items[i];
        const bool first = i == 0;
        const bool last = i + 1 == items.size();
        const double left = first ? insets.border_left + insets.padding_left : 0;
        const double right = last ? insets.padding_right + insets.border_right : 0;
        switch (item.kind) {
        case inline_item_kind::text:
            layout_text(item, offset, left, right);
            break;
        case inline_item_kind::line_break:
            layout_line_break(item);
            break;
        case inline_item_kind::word_break:
            // After a space the opportunity is already recorded in front of it; recording it again
            // here would count the space in the ended line's width.
            if (!after_space_) {
                break_count_ = line_.runs.size();
                break_x_ = resume_x_ = pen_x_;
                space_run_at_break_ = false;
            }
            break;
        case inline_item_kind::image:
            layout_image(item, offset, left, right);
            break;
        case inline_item_kind::inline_box:
            layout_inline_box(item, offset, insets, first, last);
            break;
        case inline_item_kind::inline_block:
            layout_inline_block(item);
            break;
        }
    }
}

// Splits text into alternating words and whitespace: a gap of several spaces between two words
// becomes one layout_space call. Only the segment at the start takes the left inset and only the
// one at the end takes the right.
void line_builder::layout_text(const inline_item& item, document_point offset, double left_inset,
                               double right_inset) {
    const substring text = item.text;
    const char* const end = text.end;
    const char* segment = text.begin;
    while (segment < end) {
        const bool space = is_collapsible_space(*segment);
        const char* segment_end = segment;
        while (segment_end < end && is_collapsible_space(*segment_end) == space)
            ++segment_end;
        const double left = segment == text.begin ? left_inset : 0;
        const double right = segment_end == end ? right_inset : 0;
        if (space)
            layout_space(item, offset, left, right);
        else
            layout_word(item, substring(segment, segment_end), offset, left, right);
        segment = segment_end;
    }
}

// The word is appended before the check so that wrap can carry it along. On a line from 0 to 100,
// a word ending at 50, a space of 4 and a word of 60 bring the pen to 114; wrap moves the second
// word back by 54, leaving the pen at 60.
void line_builder::layout_word(const inline_item& item, substring word, document_point offset, double left,
                               double right) {
    const double width = text_width(*item.style, word);
    layout_run run = make_run(item, pen_x_ + left, pen_x_ + left + width, 0, left, right);
    run.text = word;
    append_run(run, 0);
    pen_x_ += left + width + right;
    if (pen_x_ > limit() && !nowrap_ && break_count_ > 0)
        wrap();
    grow_max_width();
    place_new_run(offset);
    after_space_ = false;
}

// The runs after the last break opportunity move to a new line; a visible space at the break is
// dropped with the old line's end.
void line_builder::wrap() {
    // The runs are copied out first, because finish_line clears the line and its break state. The
    // word just appended lies after the break, so carried is never empty and back() below is
    // valid.
    const std::size_t carry_from = break_count_ + (space_run_at_break_ ? 1 : 0);
    std::vector<layout_run> carried(
        line_.runs.begin() + std::ptrdiff_t(std::min(carry_from, line_.runs.size())), line_.runs.end());
    std::vector<double> carried_offsets(
        run_offsets_.begin() + std::ptrdiff_t(std::min(carry_from, run_offsets_.size())), run_offsets_.end());
    line_.runs.resize(break_count_);
    run_offsets_.resize(break_count_);
    // Brought up to date before finish_line, which lets unfinished inline boxes reach to
    // max_width_.
    max_width_ = std::max(max_width_, break_x_ - line_start_x_);
    const double shift = resume_x_ - line_start_x_;
    finish_line(shift);
    for (layout_run& run : carried) {
        run.box.x0 -= shift;
        run.box.x1 -= shift;
    }
    line_.runs = std::move(carried);
    // Runs of an inline block keep their place relative to its baseline.
    run_offsets_ = std::move(carried_offsets);
    const layout_run& last = line_.runs.back();
    pen_x_ = last.box.x1 + last.outer.x1;
}

void line_builder::layout_space(const inline_item& item, document_point offset, double left, double right) {
    // Further spaces collapse into the first, except where this one has to carry a left inset.
    if (after_space_ && left == 0)
        return;
    break_count_ = line_.runs.size();
    break_x_ = pen_x_;
    space_run_at_break_ = false;
    const computed_style& style = *item.style;
    // A space needs a run of its own only if something of it shows or it carries an inset;
    // otherwise moving the pen is enough.
    const bool visible =
        style.text_decoration == 1 || right > 0 || left > 0 || !is_transparent(style.background_color);
    const double width = text_width(style, one_space);
    if (visible) {
        // A space that reaches the edge gets no run, but the pen still moves past it, so a
        // following word is measured as too long.
        if (limit() > pen_x_ + left + width + right) {
            layout_run run = make_run(item, pen_x_ + left, pen_x_ + left + width, 0, left, right);
            run.text = one_space;
            append_run(run, 0);
            place_new_run(offset);
            space_run_at_break_ = true;
        }
        pen_x_ += left + width + right;
    } else {
        pen_x_ += width;
    }
    resume_x_ = pen_x_;
    after_space_ = right == 0;
}

// An empty line has no runs to measure, so it adds the line height of the break itself: two breaks
// in a row leave one blank line. start_line is repeated for that case, to move line_top_ down.
void line_builder::layout_line_break(const inline_item& item) {
    if (!line_.runs.empty())
        finish_line(pen_x_ - line_start_x_);
    else
        total_height_ += item.style->line_height;
    start_line();
    pen_x_ = line_start_x_;
    after_space_ = true;
}

void line_builder::layout_image(const inline_item& item, document_point offset, double left, double right) {
    const double width = item.image_size.width;
    // An image may break before itself without a recorded opportunity. On an empty line it stays
    // even if too wide, since another line would not help.
    if (!nowrap_ && pen_x_ + left + width + right > limit() && !line_.runs.empty())
        break_line();
    append_run(make_run(item, pen_x_ + left, pen_x_ + left + width, item.image_size.height, left, right), 0);
    pen_x_ += left + width + right;
    grow_max_width();
    place_new_run(offset);
    record_break_after();
}

void line_builder::layout_inline_block(const inline_item& item) {
    layout_result inner;
    document_point origin;
    // Laid out on its own at (0, 0), then moved into place. Its width decides the line break, and
    // the break must come before the pen is used to place runs.
    const double width = layout_block(*item.block, origin, {}, available_width_, 0, inner).width;
    if (!nowrap_ && pen_x_ + width > limit() && !line_.runs.empty())
        break_line();
    double baseline = 0;
    if (!inner.lines.empty()) {
        baseline = inner.lines.back().baseline;
    } else {
        for (const paint_box& box : inner.boxes)
            baseline = std::max(baseline, box.box.y1);
    }
    for (std::size_t l = 0; l < inner.lines.size(); ++l) {
        const bool last_line = l + 1 == inner.lines.size();
        for (layout_run run : inner.lines[l].runs) {
            const double inside_y = run.box.y0;
            // The inner finish_line already turned outer into a rectangle. It becomes insets
            // again, because the outer finish_line will add the box once more: box x0 5 and outer
            // x0 2 give -3.
            run.outer = {run.outer.x0 - run.box.x0, run.outer.y0 - run.box.y0, run.outer.x1 - run.box.x1,
                         run.outer.y1 - run.box.y1};
            run.box.x0 += pen_x_;
            run.box.x1 += pen_x_;
            run.box.y0 += line_top_;
            run.box.y1 += line_top_;
            // With an inner baseline of 32, a first-line run at 2 gets -30, and a last-line run at
            // 22 with ascent 10 gets 22, which reserves the full 32 above the outer baseline.
            append_run(run, last_line ? inside_y : inside_y - baseline);
        }
    }
    for (paint_box box : inner.boxes) {
        const double inside_y = box.box.y0;
        box.box.x0 += pen_x_;
        box.box.x1 += pen_x_;
        box.box.y0 += line_top_;
        box.box.y1 += line_top_;
        pending_boxes_.push_back({box, inside_y - baseline});
    }
    pen_x_ += width;
    grow_max_width();
    record_break_after();
}

void line_builder::layout_inline_box(const inline_item& item, document_point offset,
                                     const inline_insets& insets, bool first, bool last) {
    const computed_style& style = *item.style;
    const bool saved_nowrap = nowrap_;
    nowrap_ = style.white_space == 1;
    const bool painted = !is_transparent(style.background_color) || border_of(style).visible();
    if (painted) {
        open_inline_box box;
        box.item = &item;
        box.left = pen_x_ + (first ? insets.border_left + insets.padding_left : 0);
        box.top = line_top_;
        box.style = &style;
        open_boxes_.push_back(box);
    }
    inline_insets inner;
    // Insets add up where boxes open or close together: border 1 and padding 4 inside border 2 and
    // padding 3 push the first item 10 to the right, while this box itself starts at 5.
    inner.border_left = style.border_width[3] + (first ? insets.border_left : 0);
    inner.padding_left = style.padding_left + (first ? insets.padding_left : 0);
    inner.padding_right = style.padding_right + (last ? insets.padding_right : 0);
    inner.border_right = style.border_width[1] + (last ? insets.border_right : 0);
    const document_point own = relative_position(style);
    layout_items(item.children, {offset.x + own.x, offset.y + own.y}, inner);
    if (painted) {
        // Searched from the end: boxes nest, so this element's box is the last of those still open.
        for (auto box = open_boxes_.rbegin(); box != open_boxes_.rend(); ++box) {
            if (box->item != &item)
                continue;
            // The pen has also passed the right insets of the enclosing boxes, so they are taken
            // off.
            box->right = pen_x_ - (last ? insets.padding_right + insets.border_right : 0);
            box->bottom = line_top_;
            break;
        }
    }
    nowrap_ = saved_nowrap;
}

// Before an image or inline block that does not fit.
void line_builder::break_line() {
    if (space_run_at_break_ && line_.runs.size() == break_count_ + 1) {
        line_.runs.pop_back();
        run_offsets_.pop_back();
    }
    grow_max_width();
    // A line that held only that space is started again rather than ended empty.
    if (!line_.runs.empty())
        finish_line(pen_x_ - line_start_x_);
    pen_x_ = break_x_ = resume_x_ = line_start_x_;
    break_count_ = 0;
    space_run_at_break_ = false;
}

// Only called for a line with runs.
void line_builder::finish_line(double carried_shift) {
    std::vector<layout_run>& runs = line_.runs;
    struct run_metrics {
        double above = 0;
        double below = 0;
        double half = 0;
    };
    // Two passes, as the baseline depends on the tallest run. For text with line top 100, line
    // height 20, ascent 10 and descent 4, the half leading is 3, the baseline 113 and the run's
    // box 103 to 120.
    std::vector<run_metrics> metrics(runs.size());
    double top_extent = 0;
    double leading = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const computed_style& style = *runs[i].style;
        const double ascent = ascent_of(style);
        const double descent = descent_of(style);
        run_metrics& m = metrics[i];
        m.half = std::max(0.0, (style.line_height - (ascent + descent)) * 0.5);
        const bool text = !runs[i].text.empty();
        m.above = text ? ascent : runs[i].box.y1 - runs[i].box.y0;
        m.below = text ? descent : 0;
        // Earlier lines of an inline block stay out; its last line already reserves their height.
        if (run_offsets_[i] >= 0) {
            top_extent = std::max(top_extent, run_offsets_[i] + m.above);
            leading = std::max(leading, m.half);
        }
    }
    line_.baseline = line_top_ + top_extent + leading;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        layout_run& run = runs[i];
        const run_metrics& m = metrics[i];
        run.box.y0 = run_offsets_[i] >= 0 ? line_top_ + leading + top_extent - m.above + run.raise
                                          : line_.baseline + run_offsets_[i];
        run.box.y1 = run.box.y0 + m.above + m.half + m.below;
        // Must happen once per run, since it replaces the insets in outer by absolute edges.
        run.outer = {run.box.x0 + run.outer.x0, run.box.y0 + run.outer.y0, run.box.x1 + run.outer.x1,
                     run.box.y1 + run.outer.y1};
    }
    line_.bounds = runs.front().box;
    line_.outer = runs.front().outer;
    for (const layout_run& run : runs) {
        line_.bounds = {std::min(line_.bounds.x0, run.box.x0), std::min(line_.bounds.y0, run.box.y0),
                        std::max(line_.bounds.x1, run.box.x1), std::max(line_.bounds.y1, run.box.y1)};
        line_.outer = {std::min(line_.outer.x0, run.outer.x0), std::min(line_.outer.y0, run.outer.y0),
                       std::max(line_.outer.x1, run.outer.x1), std::max(line_.outer.y1, run.outer.y1)};
    }
    // Measured from below the leading, as for a line of one font, so that a run placed lower
    // (the contents of an inline block) pushes the next line down instead of under it.
    total_height_ += line_.bounds.y1 - std::min(line_.bounds.y0, line_top_ + leading);
    const double extent = line_.outer.x1 - line_.outer.x0;
    double shift = 0;
    if (text_align_ == 2)
        shift = (available_width_ - extent) * 0.5;
    else if (text_align_ == 1)
        shift = available_width_ - extent;
    // Read before the shift, because open boxes still hold unshifted positions.
    const double content_end = line_.bounds.x1;
    if (shift > 0) {
        for (layout_run& run : runs) {
            run.box.x0 += shift;
            run.box.x1 += shift;
            run.outer.x0 += shift;
            run.outer.x1 += shift;
        }
        line_.bounds.x0 += shift;
        line_.bounds.x1 += shift;
        line_.outer.x0 += shift;
        line_.outer.x1 += shift;
    } else {
        shift = 0;
    }
    // Inline backgrounds go out first so that the boxes of inline blocks paint over them.
    emit_box_pieces(shift, carried_shift, content_end);
    for (pending_box& pending : pending_boxes_) {
        paint_box& box = pending.box;
        const double height = box.box.y1 - box.box.y0;
        box.box.x0 += shift;
        box.box.x1 += shift;
        box.box.y0 = line_.baseline + pending.offset;
        box.box.y1 = box.box.y0 + height;
        output_.boxes.push_back(box);
    }
    pending_boxes_.clear();
    const std::size_t run_count = line_.runs.size();
    output_.lines.push_back(std::move(line_));
    start_line(run_count);
}

// Cuts every open inline box into its piece on this line. A box that goes on past the line loses its
// right border and corners here and its left ones on the next line; one that only begins after the
// line's content is carried whole, moved as far left as the content that follows it.
void line_builder::emit_box_pieces(double shift, double carried_shift, double content_end) {
    std::vector<open_inline_box> carried;
    for (const open_inline_box& open : open_boxes_) {
        const computed_style& style = *open.style;
        paint_box piece;
        piece.background = style.background_color;
        piece.border = border_of(style);
        std::copy(std::begin(style.border_radius), std::end(style.border_radius), piece.radii);
        piece.element = static_cast<const element_node*>(open.item->node);
        double left = open.left;
        double right = open.right;
        const bool started_here = open.left != not_set || open.top != not_set;
        if (open.right == not_set && open.bottom == not_set) {
            // The started_here test is needed because a not_set left is infinite and would pass
            // the comparison. With content ending at 90, a box opened at 94 and a carried shift of
            // 94, the box begins the next line at 0.
            if (started_here && open.left >= content_end) {
                open_inline_box later = open;
                later.left = std::max(line_start_x_, open.left - carried_shift);
                carried.push_back(later);
                continue;
            }
            open_inline_box rest = open;
            rest.left = rest.top = not_set;
            carried.push_back(rest);
            right = line_start_x_ + max_width_;
            piece.border.styles[1] = 0;
            piece.border.widths[1] = 0;
            piece.radii[1] = piece.radii[2] = 0;
        }
        if (!started_here) {
            left = line_start_x_;
            piece.border.styles[3] = 0;
            piece.border.widths[3] = 0;
            piece.radii[0] = piece.radii[3] = 0;
        }
        const double ascent = ascent_of(style);
        const double descent = descent_of(style);
        const double half = (style.line_height - (ascent + descent)) * 0.5;
        const document_point own = relative_position(style);
        piece.box.x0 = left + own.x + shift;
        piece.box.x1 = right + own.x + shift;
        // The height comes from the element's own font and style, not from the runs: line height
        // 20 with padding 2 and border 1 above and below makes 26.
        piece.box.y0 = line_.baseline - ascent - half - style.padding_top - style.border_width[0] + own.y;
        piece.box.y1 = line_.baseline + descent + half + style.padding_bottom + style.border_width[2] + own.y;
        output_.boxes.push_back(piece);
    }
    // Boxes that ended here are drawn and drop out. The order is kept, so outer elements stay
    // under inner ones.
    open_boxes_ = std::move(carried);
}

} // namespace

document_point layout_inline(const std::vector<inline_item>& items, document_point cursor,
                             document_point offset, double available_width, std::int32_t white_space,
                             std::int32_t text_align, double marker_width, layout_result& output) {
    line_builder builder(cursor, available_width, white_space, text_align, marker_width, output);
    builder.layout_items(items, offset, {}, marker_width > 0);
    return builder.finish();
}

} // namespace zarirevu
