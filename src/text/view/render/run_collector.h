// The receiver of the drawing pass's band walk: styled text runs, line records for the indent
// guides, fold placeholder boxes and the wrap-gap backgrounds of styles with a background.
#pragma once

#include "text/storage/layout/layout_walks.h"
#include "text/view/render/line_drawing.h"

#include <unordered_map>
#include <vector>

class Styler;

class run_collector : public walk_sink {
public:
    // With debug styles, chunks alternate between them per chunk and per node.
    run_collector(Styler* styler, const scope_style& plain, const scope_style* debug_styles,
                  double area_right, double tab_width);

    std::vector<styled_run> runs;
    std::vector<line_record> lines;
    // Each fold placeholder from its x to its right edge, at the top of its line's text.
    std::vector<rect> fold_boxes;
    // Wrap gaps, by style.
    std::unordered_map<const scope_style*, std::vector<rect>> gaps;

    void node_entered(const line_layout&, int64_t begin, int64_t end) override;
    void chunk_entered(const line_layout&, const chunk& c, uint32_t index) override;
    void text(const line_layout& l, const char32_t* chars, uint32_t count, int64_t position, double x,
              double right) override;
    void line_feed(const line_layout& l, int64_t position, double x, double advance) override;
    void fold_marker(const line_layout& l, const text_region&, double x, double right) override;
    void line_closing(const line_layout& l, bool logical_end) override;
    void indent_measured(const line_layout& l, uint16_t level) override;

private:
    void add_run(const line_layout& l, const char32_t* chars, uint32_t count, int64_t position, double x,
                 double right);
    void add_line(const line_layout& l, bool white);
    void visual_line_started(const line_layout& l);

    Styler* styler_;
    const scope_style& plain_;
    const scope_style* debug_;
    double area_right_;
    double tab_width_;
    const chunk* chunk_ = nullptr;
    const scope_style* style_ = nullptr;
    const scope_name* style_scope_ = nullptr;
    bool have_style_ = false;
    // Nodes entered so far.
    int nodes_ = 0;
    bool wrapped_ = false;
};
