// Word wrapping of plain text to a width counted in bytes.
#pragma once

#include "core/text/substring.h"

#include <cstddef>
#include <string>

// Breaks the text into lines of at most `width` bytes: at a line feed that comes within the
// width, else at the last blank that fits (consuming that one blank), else hard after `width`
// bytes. Width 0 returns the text unchanged.
std::string wrap_text(substring text, size_t width);
