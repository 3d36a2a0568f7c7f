// Splits a text into the runs one shaping call can take (one face, one direction, one script) and
// puts them in the order they are drawn, left to right, by the Unicode bidirectional algorithm.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct text_run {
    std::size_t start = 0; // code-point range of the text
    std::size_t end = 0;
    int face = 0;               // the caller's face choice of the run's code points
    bool right_to_left = false; // odd embedding level
    std::uint32_t script = 0;   // a HarfBuzz script tag; 0 when nothing in the run has a script
};

// Runs in visual order. The paragraph direction is left to right, as a text format's default;
// each paragraph (ended by a paragraph separator) is one line and is reordered on its own, and
// paragraphs stay in logical order. `faces` holds one face choice per code point.
std::vector<text_run> visual_runs(const char32_t* text, std::size_t count, const std::vector<int>& faces);
