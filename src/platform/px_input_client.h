// What an input method composes text into: the focused text control's face for the platform layer.
// Text positions count code points. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/geometry.h"

// begin <= end; (-1, -1) stands for none.
struct px_text_range {
    int64_t begin = -1;
    int64_t end = -1;

    bool operator==(const px_text_range&) const = default;
};

// A listener interface: the platform calls it while the control holds the focus; the control
// ends any composition (px_end_text_input) before it loses the focus or goes.
class px_input_client {
public:
    // Marked text: an uncommitted composition the client shows itself (set_marked_text).
    virtual bool has_marked_text() = 0;
    // The last marked region, or none.
    virtual px_text_range marked_range() = 0;
    // Deletes the marked text and forgets it.
    virtual void unmark_text() = 0;
    // The last selection region, or none when the selection is empty.
    virtual px_text_range selected_range() = 0;
    // Every selection region, in order.
    virtual std::vector<px_text_range> selected_ranges() = 0;
    // The leading ascending run of the ranges becomes the selection (caret at each end).
    virtual void set_selected_ranges(const std::vector<px_text_range>& ranges) = 0;
    // The edits until commit or cancel form one undo step; cancel removes them without a trace.
    virtual void begin_composition() = 0;
    virtual void commit_composition() = 0;
    virtual void cancel_composition() = 0;
    virtual void insert_text(std::string_view utf8, px_text_range range) = 0;
    // Replaces each range's text with the text, leaving each range over its new text.
    virtual void replace_ranges(const std::u32string& text, std::vector<px_text_range>& ranges) = 0;
    // Shows the text as marked text at every selection, with the selection at `selected` inside it.
    virtual void set_marked_text(std::string_view utf8, px_text_range selected) = 0;
    virtual std::string text_in_range(px_text_range range) = 0;
    // Client DIP of the character at the position, and back.
    virtual vec2 point_for_position(int64_t position) = 0;
    virtual int64_t position_at_point(vec2 window_point) = 0;
    // As point_for_position, one line high.
    virtual rect rect_for_position(int64_t position) = 0;
    // Face name and size.
    virtual std::pair<std::string, double> font() = 0;
    // DIP.
    virtual double line_height() = 0;

protected:
    ~px_input_client() = default;
};
