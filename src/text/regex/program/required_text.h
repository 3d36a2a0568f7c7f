// The fixed text every match of a program must contain, found when compiling so that a search can
// look for it with a byte search before (and instead of) running threads over text that lacks it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct required_text {
    // UTF-8 every match begins with (after zero-width tests), else empty.
    std::string prefix;
    // The longest UTF-8 text every match consumes in one piece somewhere, else empty.
    std::string inner;
};

// Empty parts for programs too large to follow or holding code the analysis does not know.
required_text find_required_text(const std::vector<uint8_t>& code);
