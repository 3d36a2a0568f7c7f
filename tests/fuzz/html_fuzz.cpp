// Fuzz target: any bytes as an HTML document through the parser, the cascade and layout, then shown
// in an HTML control and painted into a recording context at a few widths; aborts when an input
// breaks a rule every document keeps (html root, depth cap, bounded escaped log lines, layouts and
// paintings made of numbers).
#include "render/raster/glyph_cache.h"
#include "ui/html/support/html_exercise.h"
#include "ui/widgets/html/html_paint_exercise.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The DejaVu faces of the tests, whatever the machine has installed.
    setenv("FONTCONFIG_FILE", CORVANE_SOURCE_DIR "/tests/platform/fonts/fonts.conf", 1);
    install_glyph_cache_hooks();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const substring input(reinterpret_cast<const char*>(data), size);
    std::string failure = zarirevu::exercise_html(input);
    if (failure.empty())
        failure = paint_html(input);
    if (!failure.empty()) {
        std::fprintf(stderr, "%s\n", failure.c_str());
        std::abort();
    }
    return 0;
}
