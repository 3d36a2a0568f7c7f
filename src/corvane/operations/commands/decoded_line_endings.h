// What decoding did to a text's line ends before it was shown: staging writes the lines back with
// the line ends the file had, so it must know whether any were taken away.
#pragma once

#include <cstdint>

enum class decoded_line_endings : uint32_t {
    kept = 0,       // decoded as read
    cr_removed = 1, // every CR removed from the bytes before decoding
    normalised = 2, // CRLF and lone CR became LF while decoding
};
