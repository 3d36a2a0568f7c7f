// The logging font and the text goldens of display-list tests.
#include "text/view/support/display_dump.h"

#include "render/support/recording_render_context.h"
#include "render/text/canvas.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace test_support {

namespace {

// Twelve bytes hold the eight zero-padded digits and the terminator.
std::string hex(rgba8 c) {
    char text[12];
    std::snprintf(text, sizeof text, "%08x", c.value);
    return text;
}

// Default stream formatting drops trailing zeros, so 8.0 is written as "8" and 0.5 as "0.5", which
// keeps the goldens short.
std::string num(double v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

} // namespace

// Records only when the canvas is a px_canvas whose context is the recording one; on any other
// canvas the call does nothing. Code points from 128 up become '?', keeping the dump plain ASCII.
void logging_font::draw(Canvas& canvas, vec2 position, u32_range text, const text_run_style& style) {
    auto* platform = dynamic_cast<px_canvas*>(&canvas);
    auto* recording = platform ? dynamic_cast<recording_render_context*>(platform->context) : nullptr;
    if (!recording)
        return;
    std::string chars;
    for (const char32_t* p = text.begin; p != text.end; ++p)
        chars += *p == U' ' ? '.' : (*p < 128 ? char(*p) : '?');
    std::string line =
        num(position.x) + "," + num(position.y) + " color=" + hex(style.color) + " \"" + chars + "\"";
    if (style.clip)
        line += " clip=" + num(style.clip_start) + "-" + num(style.clip_end);
    if (style.show_whitespace)
        line += " spaces";
    recording->note("text", line);
}

// The comparison is exact, white space included. Only the value "1" selects rewriting, which
// returns before any comparison, so such a run cannot fail on a difference.
void check_display_golden(const std::string& name, const std::string& dump) {
    const std::string path = CORVANE_SOURCE_DIR "/tests/text/view/golden/" + name + ".txt";
    const char* update = std::getenv("CORVANE_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        std::ofstream(path) << dump;
        return;
    }
    std::ifstream in(path);
    ASSERT_TRUE(in) << "no golden " << path << " (CORVANE_UPDATE_GOLDEN=1 writes it)";
    std::stringstream golden;
    golden << in.rdbuf();
    EXPECT_EQ(dump, golden.str()) << "scene " << name;
}

} // namespace test_support
