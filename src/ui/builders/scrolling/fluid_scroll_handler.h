// Scrolling side-by-side text panes whose chunks differ in length with one shared position: each
// pane's handler is the scrolled content of its own scroll area and the scroller of its text,
// mapping between the shared document, where every chunk is as tall as its tallest side, and the
// pane, and shifting the text so that the pane line at the viewport's middle sits at the middle.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "ui/controls/tree/basic_container_control.h"
#include "ui/widgets/scroll/scroll_target.h"

// The line counts of one chunk in each of up to four panes.
struct fluid_chunk {
    std::array<uint64_t, 4> lines{};
};

// Main thread. The text control is the handler's only child.
class fluid_scroll_handler : public basic_container_control, public scroll_target, public scroller {
public:
    // text_target is the text control's scroll target; line_height is its view's line height
    // (padding included) and caret_width its caret's width, both in layout units.
    fluid_scroll_handler(control& text, scroll_target& text_target, std::vector<fluid_chunk> chunks,
                         uint32_t pane_index, double line_height, double caret_width);
    ~fluid_scroll_handler() override;

    // Shared position to pane position, linear inside each chunk, one to one past the last.
    vec2 fluid_to_pane(vec2 p) const;
    // The inverse; a chunk in which the pane has no lines is passed over.
    vec2 pane_to_fluid(vec2 p) const;
    // How far down the text sits inside the handler.
    double pane_offset() const { return pane_offset_; }
    const rect& pane_visible_rect() const { return pane_visible_rect_; }
    const std::vector<fluid_chunk>& chunks() const { return chunks_; }
    // Edits in a pane change its chunks' lengths: the shared document is measured again.
    void set_chunks(std::vector<fluid_chunk> chunks);

    // As tall as the shared document (plus a line), or as the text when that is taller.
    measure_result measure(vec2 available) override;
    void on_layout() override;

    // --- Towards the scroll area ---
    void set_scroller(scroller* s) override;
    // Moves the text so that the pane line at the viewport's middle shows there, never starting
    // below the viewport's top nor ending above its bottom, and hands it the shifted rectangles.
    void set_visible_rect(const rect& visible, const rect& destination) override;
    // The anchor is kept by the text, in pane coordinates, so that it follows the text's own
    // edits (a line inserted above the anchored one moves it down).
    void set_scroll_position(vec2 position) override;
    vec2 scroll_position() override;
    vec2 line_step() override { return text_target_.line_step(); }
    bool scrolls_horizontally() override { return true; }
    bool has_light_background() override { return text_target_.has_light_background(); }
    bool background_color(rgba8& color) override { return text_target_.background_color(color); }

    // --- Towards the text, in pane coordinates; nothing without an area ---
    // A target within a viewport of the shown one keeps the panes' alignment; a farther one is
    // mapped through the chunks.
    void scroll_to(vec2 offset, bool animate, bool clamp) override;
    void scroll_by(vec2 delta, bool animate, bool clamp) override;
    void scroll_rect_into_view(rect r, int32_t mode, bool animate, bool clamp) override;
    void scroll_point_into_view(vec2 p, int32_t mode, bool animate, bool clamp) override;
    void refresh_bar_style() override;
    void animate_target_size(const target_size_keyframe* keyframes, size_t count) override;
    void cancel_target_size_animation() override;
    // Marks land at the shared positions of their lines.
    void set_scroll_marks(std::vector<scroll_mark> marks) override;

private:
    SP<control> text_;
    scroll_target& text_target_;
    scroller* outer_scroller_ = nullptr;
    double pane_offset_ = 0;
    rect visible_rect_;
    rect pane_visible_rect_;
    std::vector<fluid_chunk> chunks_;
    uint32_t pane_index_;
    double line_height_;
    double caret_width_;
};
