// Fuzz target: any bytes as CSS text through the tokenizer, values, declarations, style sheets and
// rule matching, colours with the sheet's custom properties, and colour modifiers.
#include "ui/html/support/css_exercise.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    exercise_css(substring(reinterpret_cast<const char*>(data), size));
    return 0;
}
