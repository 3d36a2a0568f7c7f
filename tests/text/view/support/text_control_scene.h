// The scene of the text control's pixel tests: a highlighted C-family file with line numbers, a
// two-line selection and indent guides, above an empty control that shows its placeholder; both
// in DejaVu Sans Mono under a colour scheme of the tests' own.
#pragma once

#include "render/text/font_factory.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/storage/lexing/syntax_lexer.h"
#include "text/support/fixture_syntax_packages.h"
#include "text/view/control/skyline_text_control.h"
#include "ui/controls/tree/control.h"

#include <memory>

namespace test_support {

class text_control_scene {
public:
    static constexpr int width = 360;
    static constexpr int height = 250;

    // Needs the fonts of use_test_fonts and a started platform (the fixture syntax is mounted
    // through its main loop).
    text_control_scene();
    ~text_control_scene();

    // Holds the two controls at their places.
    SP<control> root;
    SP<skyline_text_control> file;
    SP<skyline_text_control> empty;

private:
    SP<TextBufferView> make_view(const std::u32string& text);

    px_canvas_font_factory fonts_;
    // The C-family fixture syntax, compiled once and shared by both buffers.
    fixture_syntax_packages packages_;
    SP<Syntax> syntax_;
    std::unique_ptr<token_layout_factory> layouts_;
    view_services services_;
    std::vector<SP<TextBufferView>> views_;
};

} // namespace test_support

namespace test_support {

// The scene painted in a window of the headless platform with the raster renderer: 0xRRGGBB per
// pixel, row by row; empty when the platform did not start.
std::vector<uint32_t> headless_text_control_scene();

// Two annotations on the file's third line, shown at its right once the control lays out.
void annotate_scene(skyline_text_control& file);
// The scene annotated, with the popup of its annotated row open, painted as above.
std::vector<uint32_t> headless_annotation_popup_scene();

} // namespace test_support
