// Text rendering parameters per monitor, as the fonts read them.
#pragma once

#include <cstdint>

// How glyphs are rasterised for one monitor. The gamma exponent of the blending tables is
// max(1, gamma - c) - c with c = min(enhanced_contrast, 4) / 5.
struct text_rendering_params {
    double gamma = 1.8;
    double enhanced_contrast = 0.5;
    // Sub-pixel order of the monitor: blue-green-red instead of red-green-blue.
    bool bgr = false;
};

// Index 0 holds the defaults. Nothing adds per-monitor entries yet: windows paint with index 0.
// Setting an index past the end grows the list with default entries.
void set_text_rendering_params(std::uint32_t index, const text_rendering_params& params);
// Null when the index names no entry.
const text_rendering_params* text_rendering_params_at(std::uint32_t index);
