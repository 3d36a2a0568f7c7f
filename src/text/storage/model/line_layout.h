// The line accumulator: places chunks into visual lines (tab stops, wrapping, fold markers, room
// for phantoms). Node layout, hit tests, position lookups and the view's walks all run this one
// accumulator and differ only in the sink that watches what it places.
#pragma once

#include "text/storage/phantoms/phantom_record.h"
#include "text/storage/records/layout_params.h"
#include "text/storage/tree/chunk.h"

#include <cstdint>
#include <vector>

class line_layout;

// Receives what the accumulator places. Every y is the raw top of the visual line; the text of
// the line sits at top + pad above.
class layout_sink {
public:
    virtual ~layout_sink() = default;
    // The pen before a piece of text, a line feed, a fold marker or an inline phantom at position
    // is placed, before any wrap the piece causes.
    virtual void pen(const line_layout&, int64_t /*position*/) {}
    // Characters [chars, chars + count) from position, placed on the current line at x.
    virtual void text(const line_layout&, const char32_t* /*chars*/, uint32_t /*count*/, int64_t /*position*/,
                      double /*x*/, double /*right*/) {}
    virtual void line_feed(const line_layout&, int64_t /*position*/, double /*x*/, double /*advance*/) {}
    virtual void fold_marker(const line_layout&, const text_region& /*fold*/, double /*x*/,
                             double /*right*/) {}
    // The phantom's box, and the width its object measured.
    virtual void object(const line_layout&, const phantom_chunk& /*phantom*/, int64_t /*position*/,
                        double /*x0*/, double /*y0*/, double /*x1*/, double /*y1*/,
                        double /*measured_width*/) {}
    // A visual line is about to end (soft wrap or line feed); the accumulator's y and line
    // height still describe it.
    virtual void line_closing(const line_layout&, bool /*logical_end*/) {}
    // The leading white space of a logical line was measured and its level recorded.
    virtual void indent_measured(const line_layout&, uint16_t /*level*/) {}
};

// The fold marker's width for a font line height.
double fold_marker_width(double line_height);
// Advance of a tab whose left edge is at logical x: to the next stop, a full stop when exactly on one.
double tab_advance(double logical_x, double tab_width);

class line_layout {
public:
    line_layout(const layout_params& params, layout_sink& sink);

    // Takes a node's start state; y and the block height start at y and 0.
    void resume(const layout_state& state, double y, int64_t position);
    // The same from a node's record, placing its text as the record was made: by estimate or
    // measured.
    void resume(const layout_record& record, double y, int64_t position);
    layout_state state() const;
    void add_chunk(chunk& c);

    // A visual line as fresh as one after a line feed gets.
    double fresh_line_height() const { return fresh_height_; }
    // Width of a run: measured, or the estimated advance per code point while estimating.
    double measure(const char32_t* begin, const char32_t* end) const;
    double measure_cluster(const char32_t* begin, const char32_t* end, double logical_x) const;

    layout_font* font;
    // The font whose widths chunks keep, and the advance per code point of an estimate.
    layout_font* chunk_font;
    double estimated_advance;
    // Places text by estimate: set for a node whose record is estimated.
    bool estimating = false;
    double tab_width;
    double pad_above;
    double pad_below;
    double wrap_width;
    bool indent_wrapped;
    double marker_width;

    double x = 0;
    double y = 0;
    double logical_x = 0;
    double wrap_indent = 0;
    double line_height = 0;
    double block_height = 0;
    bool content_started = false;
    uint16_t level = 0;
    uint16_t closed_levels[32] = {};
    int64_t position = 0;
    size_t fold_index = 0;

private:
    void add_object(const phantom_chunk& phantom);
    void add_piece(chunk& c, const char32_t* begin, const char32_t* end, bool whole);
    // A whole chunk's width: estimated, kept, or measured now and kept.
    double chunk_width(chunk& c) const;
    void place_text(chunk& c, const char32_t* begin, const char32_t* end, double width);
    void place_clusters(const char32_t* begin, const char32_t* end);
    void place_fold(const text_region& fold);
    void end_line();
    void wrap_to(double indent);
    void measure_leading(const chunk& c, const char32_t* begin, const char32_t* end);
    void record_level(uint16_t new_level);
    bool inside_fold(int64_t at) const;

    layout_sink& sink_;
    const std::vector<text_region>* folds_ = nullptr;
    double fresh_height_ = 0;
};

bool operator==(const layout_state& a, const layout_state& b);
// The state of the first node of every layout.
layout_state origin_layout_state(const layout_params& params);
