// Reviewed images for pixel tests: tests/render/golden/<name>.png, rewritten instead of compared when
// CORVANE_UPDATE_GOLDEN=1 (look at them before committing).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

// pixels: premultiplied BGRA words, width × height, rows without padding. Every channel may differ
// from the image by 3 levels (anti-aliased edges move a little between library versions).
void check_against_golden(const std::string& name, std::vector<std::uint32_t>& pixels, int width, int height);

} // namespace test_support
