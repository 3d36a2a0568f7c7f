// The four text panes of the merge tool: the base, the two sides with a "Use this hunk" button per
// hunk, and the merged text with its conflict bands. Every pane draws the top and bottom edge of
// each hunk and joins it through its gutter to the same edge in the pane on its left.
#pragma once

#include "corvane/diff/merge/merge_hunks.h"
#include "text/view/control/skyline_text_control.h"

#include <cstdint>
#include <vector>

class button_control;
class merge_container_control;

// A drawn hunk edge: from where the gutter's curve ends to the pane's right edge.
struct merge_border_segment {
    vec2 start;
    vec2 end;
    rgba8 color;
};

class merge_pane_text_control : public skyline_text_control {
public:
    merge_pane_text_control(TextBufferView* view, text_control_init_data init, merge_container_control& owner,
                            merge_pane pane);

    merge_pane pane() const { return pane_; }
    merge_container_control* owner() const { return owner_; }
    // The segments drawn last, rebuilt on every drawing.
    const std::vector<merge_border_segment>& border_segments() const { return segments_; }
    // The owner goes first: a pane outliving it draws no borders.
    void detach() { owner_ = nullptr; }

    // The text, then the hunk edges: curves through the gutter and lines across the text.
    void draw(px_render_context& context, rect clip) override;

protected:
    ~merge_pane_text_control() override = default;

private:
    void draw_hunk_borders(px_render_context& context);

    merge_container_control* owner_;
    merge_pane pane_;
    std::vector<merge_border_segment> segments_;
};

class merge_base_text_control final : public merge_pane_text_control {
public:
    using merge_pane_text_control::merge_pane_text_control;
};

// One button per hunk in the gutter, centred on the hunk; it uses that hunk of this side.
class merge_side_text_control final : public merge_pane_text_control {
public:
    struct hunk_button {
        SP<button_control> button;
        int64_t start = 0;
        int64_t end = 0;
    };

    merge_side_text_control(TextBufferView* view, text_control_init_data init, merge_container_control& owner,
                            merge_pane side);

    const std::vector<hunk_button>& hunk_buttons() const { return buttons_; }
    void on_layout() override;

protected:
    ~merge_side_text_control() override = default;
    // A side pane never folds.
    void update_fold_buttons() override {}

private:
    std::vector<hunk_button> buttons_;
};

// The edited pane: a band behind every unresolved conflict.
class merge_result_text_control final : public merge_pane_text_control {
public:
    using merge_pane_text_control::merge_pane_text_control;

    // The text extents (begin, end) of the unresolved conflicts in text order, set after every
    // change. Their layout heights are measured when drawn, and only for the bands in view: an edit
    // costs no layout of the conflicts elsewhere.
    void set_band_extents(std::vector<std::pair<int64_t, int64_t>> extents);
    // Layout heights (top, bottom) of the unresolved conflicts.
    std::vector<std::pair<double, double>> bands();
    void draw(px_render_context& context, rect clip) override;
    void draw_background(px_render_context& context, Canvas& canvas) override;
    void set_visible_rect(const rect& visible, const rect& destination) override;

private:
    std::pair<double, double> band_heights(size_t band);

    std::vector<std::pair<int64_t, int64_t>> band_extents_;
    bool bands_made_ = false;
    rect drawn_clip_{0, 0, 0, 0};
};
