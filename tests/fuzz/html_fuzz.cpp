// Fuzz target: any bytes as an HTML document through the parser and the cascade; aborts when an
// input breaks a rule every document keeps (html root, depth cap, bounded escaped log lines).
#include "ui/html/support/html_exercise.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string failure = zarirevu::exercise_html(substring(reinterpret_cast<const char*>(data), size));
    if (!failure.empty()) {
        std::fprintf(stderr, "%s\n", failure.c_str());
        std::abort();
    }
    return 0;
}
