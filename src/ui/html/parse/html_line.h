// One-line HTML: a short fragment turned into a flat list of styled text runs, for controls that
// draw a single line with bold, italic, monospace, underlined and linked words.
#pragma once

#include "core/memory/memory_arena.h"
#include "core/text/substring.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zarirevu {

enum line_segment_flag : std::uint8_t {
    line_bold = 1,
    line_italic = 2,
    line_monospace = 4,
    line_underline = 8,
    line_link = 0x10,
};

struct line_segment {
    // Views the caller's source, the list's arena, the static reference table or a constant space.
    substring text;
    // The enclosing link's target; empty outside a link or for a link without one.
    substring href;
    std::uint8_t flags = 0;
};

class line_segment_list {
public:
    std::vector<line_segment> segments;

    // Holds joined attribute values and decoded references; made on first use.
    memory_arena& arena();
    // Empties the list and its arena.
    void clear();

private:
    std::unique_ptr<memory_arena> arena_;
};

// Appends the segments of the source to the list. The source must outlive the list. Malformed input
// keeps what came before the first error (which is logged) or the first end tag that matches no
// open element.
void parse_html_line(substring source, line_segment_list& list);

} // namespace zarirevu
