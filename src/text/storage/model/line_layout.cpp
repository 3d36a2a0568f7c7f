// The line accumulator's placement rules.
#include "text/storage/model/line_layout.h"

#include "core/text/grapheme.h"
#include "text/storage/model/tab_or_space.h"
#include "text/storage/model/token_storage.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A region's two ends may come in either order, so the layout reads them through this pair and
// never uses a or b directly.
int64_t fold_begin(const text_region& r) {
    return std::min(r.a, r.b);
}

int64_t fold_end(const text_region& r) {
    return std::max(r.a, r.b);
}

} // namespace

// The steps are strict: a height of 27.9 gives 22 and exactly 28 gives 30. A missing font counts
// as height 0 and gets 22.
double fold_marker_width(double h) {
    if (h < 28)
        return 22;
    if (h < 44)
        return 30;
    if (h < 70)
        return 44;
    return 58;
}

// The 0.001 pushes an x that sits on a stop to the next one: with a tab width of 32, x 32 gives
// ceil(1.00003) * 32 - 32 = 32 where plain rounding would give 0, and x 40 gives 24.
double tab_advance(double logical_x, double tab_width) {
    return std::ceil((logical_x + 0.001) / tab_width) * tab_width - logical_x;
}

// The doubles are compared exactly, with no tolerance. Only the counters below the level count: at
// level 2 these are entries 0 and 1, and from level 32 up the whole array.
bool operator==(const layout_state& a, const layout_state& b) {
    if (a.x != b.x || a.logical_x != b.logical_x || a.wrap_indent != b.wrap_indent ||
        a.line_height != b.line_height || a.content_started != b.content_started || a.level != b.level)
        return false;
    // Counters above the level do not name any block the line is in; comparing them would carry
    // every change of a closed-block count to the end of the text.
    return std::equal(a.closed_levels, a.closed_levels + std::min<int>(a.level, 32), b.closed_levels);
}

layout_state origin_layout_state(const layout_params& params) {
    layout_state state = unknown_layout_record(params).start;
    state.x = 0;
    return state;
}

line_layout::line_layout(const layout_params& params, layout_sink& sink)
    : font(params.font), chunk_font(params.chunk_font ? params.chunk_font : params.font),
      estimated_advance(params.estimated_advance),
      // A face whose space has no advance gives a zero tab width; a tab stop every 0 pixels
      // would divide by zero and turn every later x into NaN.
      tab_width(std::max(1.0, double(params.tab_width))), pad_above(params.pad_above),
      pad_below(params.pad_below), wrap_width(params.wrap_width),
      indent_wrapped(params.indent_wrapped_lines != 0), marker_width(0), sink_(sink) {
    // Without a font a fresh line is just its padding, and measure gives every run a width of 0.
    const double font_height = font ? font->line_height() : 0.0;
    fresh_height_ = font_height + pad_above + pad_below;
    marker_width = fold_marker_width(font_height);
    line_height = fresh_height_;
    // folds_ stays null when nothing is folded, which lets add_chunk place whole chunks without
    // cutting. Otherwise it points into the caller's list, which must outlive this object.
    if (params.folds && !params.folds->folded_regions().empty())
        folds_ = &params.folds->folded_regions();
}

// Leaves estimating as it was; the overload that takes a record sets it.
void line_layout::resume(const layout_state& state, double start_y, int64_t start_position) {
    x = state.x < 0 ? 0 : state.x;
    logical_x = state.logical_x;
    wrap_indent = state.wrap_indent;
    line_height = state.line_height;
    content_started = state.content_started != 0;
    level = state.level;
    std::copy(state.closed_levels, state.closed_levels + 32, closed_levels);
    y = start_y;
    block_height = 0;
    position = start_position;
    fold_index = 0;
    // Finds the first fold that ends after the start, which needs the folds in order. With folds 0
    // to 5 and 8 to 12, a start of 4 gives index 0 and a start of 5 gives index 1.
    if (folds_)
        fold_index =
            size_t(std::partition_point(folds_->begin(), folds_->end(),
                                        [&](const text_region& r) { return fold_end(r) <= start_position; }) -
                   folds_->begin());
}

void line_layout::resume(const layout_record& record, double start_y, int64_t start_position) {
    resume(record.start, start_y, start_position);
    estimating = record.estimated != 0;
}

// The counterpart of resume. y, block height and position are left out because resume is given
// them or resets them, so equal states can stand at different heights in the text.
layout_state line_layout::state() const {
    layout_state s;
    s.x = x;
    s.logical_x = logical_x;
    s.wrap_indent = wrap_indent;
    s.line_height = line_height;
    s.content_started = content_started ? 1 : 0;
    s.level = level;
    std::copy(closed_levels, closed_levels + 32, s.closed_levels);
    return s;
}

double line_layout::measure(const char32_t* begin, const char32_t* end) const {
    if (!font || begin == end)
        return 0;
    if (estimating)
        return double(end - begin) * estimated_advance;
    // A lone line feed is measured as a space, which gives the line's end a visible width.
    if (end - begin == 1)
        return font->measure(*begin == U'\n' ? U' ' : *begin);
    return font->measure(begin, end);
}

// The range must not be empty, since its first character is read at once. With a tab width of 40,
// two tabs from logical x 10 take 30 and then 40, so 70.
double line_layout::measure_cluster(const char32_t* begin, const char32_t* end, double at_logical_x) const {
    if (*begin == U'\t') {
        // One stop per code point of a cluster that starts with a tab.
        double width = 0;
        for (const char32_t* p = begin; p != end; ++p)
            width += tab_advance(at_logical_x + width, tab_width);
        return width;
    }
    return measure(begin, end);
}

// True strictly inside a fold: for a fold from 5 to 9 that is 6 to 8. A phantom at 5 is therefore
// still placed, ahead of the marker. The search starts at fold_index but leaves it unchanged.
bool line_layout::inside_fold(int64_t at) const {
    if (!folds_)
        return false;
    for (size_t i = fold_index; i < folds_->size(); ++i) {
        const text_region& f = (*folds_)[i];
        if (fold_begin(f) >= at)
            return false;
        if (fold_end(f) > at)
            return true;
    }
    return false;
}

void line_layout::wrap_to(double indent) {
    // The sink must hear of the closing line before y and the line height change. logical_x is
    // kept, so tab stops run on across a soft wrap as if the line were unbroken.
    sink_.line_closing(*this, false);
    y += line_height;
    line_height = fresh_height_;
    block_height = 0;
    x = indent;
}

// Unlike a soft wrap this also clears logical_x, the wrap indent and content_started, so the next
// line measures its own leading white space. The level and its counters stay, as the next line's
// level is compared with them.
void line_layout::end_line() {
    sink_.line_closing(*this, true);
    x = 0;
    logical_x = 0;
    wrap_indent = 0;
    y += line_height;
    line_height = fresh_height_;
    block_height = 0;
    content_started = false;
}

void line_layout::add_chunk(chunk& c) {
    if (c.is_phantom()) {
        add_object(as_phantom(c));
        return;
    }
    const char32_t* begin = c.characters();
    const char32_t* end = begin + c.count;
    if (!folds_) {
        add_piece(c, begin, end, true);
        return;
    }
    const char32_t* at = begin;
    // Cuts the chunk at fold edges. Ten characters from position 20 with a fold from 23 to 26
    // become three placed, a marker, three skipped and four placed.
    while (at != end) {
        while (fold_index < folds_->size() && fold_end((*folds_)[fold_index]) <= position)
            ++fold_index;
        if (fold_index == folds_->size()) {
            // Only an uncut chunk may pass as whole, because the width a chunk keeps covers all
            // its characters.
            add_piece(c, at, end, at == begin);
            return;
        }
        const text_region& fold = (*folds_)[fold_index];
        const int64_t fb = fold_begin(fold);
        if (fb > position) {
            const char32_t* stop = std::min(end, at + (fb - position));
            add_piece(c, at, stop, at == begin && stop == end);
            at = stop;
            continue;
        }
        // The marker belongs to the fold's first position. A later chunk of the same fold, or a
        // resume in its middle, skips characters without placing a second marker.
        if (fb == position)
            place_fold(fold);
        // The folded characters take no room.
        const int64_t skip = std::min<int64_t>(end - at, fold_end(fold) - position);
        at += skip;
        position += skip;
        if (position >= fold_end(fold))
            ++fold_index;
    }
}

void line_layout::place_fold(const text_region& fold) {
    sink_.pen(*this, position);
    // A marker that would end exactly at the wrap width wraps too. logical_x does not move for a
    // marker, so it has no effect on later tab stops.
    if (!(wrap_width > x + marker_width))
        wrap_to(wrap_indent);
    sink_.fold_marker(*this, fold, x, x + marker_width);
    x += marker_width;
}

void line_layout::add_object(const phantom_chunk& phantom) {
    if (inside_fold(position) || !phantom.object)
        return;
    PhantomObject& object = *phantom.object;
    const double top = y + pad_above;
    // Boxes outside the line's text span the wrap width while wrapping is on.
    const bool wrapping = wrap_width < double(std::numeric_limits<float>::max());
    auto full = [&](double w) { return wrapping ? std::max(w, wrap_width) : w; };
    switch (phantom.kind) {
    case phantom_kind::inline_object:
    case phantom_kind::caret_preview: {
        const phantom_size size = object.measure(wrap_width);
        sink_.pen(*this, position);
        if (wrap_width <= x + size.width) {
            sink_.line_closing(*this, false);
            y += line_height;
            x = wrap_indent;
        }
        sink_.object(*this, phantom, position, x, y + pad_above, x + size.width, y + pad_above + size.height,
                     size.width);
        x += size.width;
        line_height = std::max(line_height, size.height);
        return;
    }
    case phantom_kind::block_above: {
        const phantom_size size = object.measure(wrap_width);
        sink_.object(*this, phantom, position, x, top, x + full(size.width), top + size.height, size.width);
        // Moving y down puts the line's own text below the box; block_height keeps the sum of
        // these shifts for the current line.
        y += size.height;
        block_height += size.height;
        return;
    }
    case phantom_kind::under_line: {
        const phantom_size size = object.measure(wrap_width);
        const double y0 = y + line_height + pad_above;
        sink_.object(*this, phantom, position, 0, y0, full(size.width), y0 + size.height, size.width);
        line_height += size.height;
        return;
    }
    default: {
        // The remaining kinds start at the pen, so they are measured against the room left to its
        // right.
        const phantom_size size = object.measure(wrap_width - x);
        const double y0 = y + line_height + pad_above;
        const double right = phantom.kind == phantom_kind::under_text ? x + size.width : x + full(size.width);
        sink_.object(*this, phantom, position, x, y0, right, y0 + size.height, size.width);
        line_height += size.height;
        return;
    }
    }
}

void line_layout::add_piece(chunk& c, const char32_t* begin, const char32_t* end, bool whole) {
    if (begin == end)
        return;
    // A line feed has to be a chunk of its own, as exactly one position is counted here.
    if (*begin == U'\n') {
        sink_.pen(*this, position);
        // A line that ends with no content reports the level left by the last line that had some.
        if (!content_started)
            sink_.indent_measured(*this, level);
        const double advance = measure(begin, begin + 1);
        sink_.line_feed(*this, position, x, advance);
        ++position;
        end_line();
        return;
    }
    if (*begin == U'\t') {
        // A tab's advance depends on logical_x, which place_text moves, so these characters are
        // placed one at a time.
        for (const char32_t* p = begin; p != end; ++p) {
            const double w = *p == U'\t' ? tab_advance(logical_x, tab_width) : measure(p, p + 1);
            place_text(c, p, p + 1, w);
        }
        return;
    }
    place_text(c, begin, end, whole ? chunk_width(c) : measure(begin, end));
}

double line_layout::chunk_width(chunk& c) const {
    // An estimate is not stored in the chunk; a kept width would later pass for a measured one.
    if (estimating)
        return double(c.count) * estimated_advance;
    if (c.width != unmeasured_chunk_width)
        return c.width;
    if (!chunk_font)
        return 0;
    c.width = chunk_font->measure(c.characters(), c.characters() + c.count);
    return c.width;
}

void line_layout::record_level(uint16_t new_level) {
    if (new_level < level) {
        // Going from level 3 to 1 raises counters 3, 2 and 1: the earlier block at the new level
        // has ended too. Levels from 32 up have no counter.
        for (int l = level; l >= int(new_level); --l)
            if (l < 32)
                ++closed_levels[l];
    }
    level = new_level;
}

void line_layout::measure_leading(const chunk& c, const char32_t* begin, const char32_t* end) {
    double lead = 0;
    for (const char32_t* p = begin; p != end && is_tab_or_space(*p); ++p)
        lead += *p == U'\t' ? tab_advance(logical_x + lead, tab_width) : measure(p, p + 1);
    if (indent_wrapped)
        wrap_indent += lead;
    // Blank chunks add to the wrap indent but do not start the content, so the next chunk carries
    // on measuring from the advanced logical_x.
    if (c.flags & chunk_flag::blank)
        return;
    content_started = true;
    // The level is the indent in tab stops, rounded up. With a tab width of 40, 4 and 40 pixels
    // give 1 and 80 gives 2; taking off 1 keeps a rounding error just above 40 from giving 2.
    const double measured = std::ceil((lead + logical_x - 1) / tab_width);
    record_level(uint16_t(std::clamp(measured, 0.0, 65535.0)));
    sink_.indent_measured(*this, level);
}

void line_layout::place_text(chunk& c, const char32_t* begin, const char32_t* end, double w) {
    sink_.pen(*this, position);
    // This comes before the wrap test, because that test uses the wrap indent measured here.
    if (!content_started)
        measure_leading(c, begin, end);
    if (!(wrap_width > x + w)) {
        double indent = wrap_indent;
        if (token_in_source_code(c))
            indent += tab_width;
        // Wrapping helps only if the run fits on a fresh row. With a wrap width of 100 and an
        // indent of 20, a run of 70 moves down whole and one of 90 is split by cluster.
        if (wrap_width > indent + w) {
            wrap_to(indent);
        } else {
            place_clusters(begin, end);
            return;
        }
    }
    sink_.text(*this, begin, uint32_t(end - begin), position, x, x + w);
    x += w;
    logical_x += w;
    position += end - begin;
}

void line_layout::place_clusters(const char32_t* begin, const char32_t* end) {
    for (const char32_t* p = begin; p != end;) {
        const char32_t* next = next_grapheme_boundary_u32(p, end);
        // Takes at least one code point, so the loop always ends.
        if (next == p)
            next = p + 1;
        const double f = measure_cluster(p, next, logical_x);
        // A cluster at the row's start is placed even if it is too wide, since another wrap would
        // only leave an empty row.
        if (x > wrap_indent && x + f >= wrap_width)
            wrap_to(wrap_indent);
        sink_.text(*this, p, uint32_t(next - p), position, x, x + f);
        x += f;
        logical_x += f;
        position += next - p;
        p = next;
    }
}
