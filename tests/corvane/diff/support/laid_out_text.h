// A plain-text buffer laid out by the text view's renderer in DejaVu Sans Mono, for the diff
// library's tests of text controls.
#pragma once

#include "render/support/text_font_support.h"
#include "render/text/font_factory.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/syntax/loading/syntax_loader.h"
#include "text/view/render/token_renderer.h"
#include "text/view/render/token_renderer_factory.h"
#include "ui/resources/settings/settings.h"

#include <string>

namespace test_support {

struct laid_out_text {
    px_canvas_font_factory fonts;
    token_renderer_factory layouts;
    view_services services;
    SP<settings> values = make_sp<settings>();

    laid_out_text() {
        use_test_fonts();
        services.fonts = &fonts;
        services.layouts = &layouts;
        values->set("font_face", value("DejaVu Sans Mono"));
        values->set("font_size", value(9));
    }
    // A view of a new buffer holding text, with the fixture's settings.
    SP<TextBufferView> view_of(const std::string& text) {
        SP<TextBuffer> buffer = make_sp<TextBuffer>(make_plain_text_syntax());
        const std::u32string characters(text.begin(), text.end());
        buffer->insertCharacters(0, u32_range(characters), true, true);
        SP<TextBufferView> view = make_sp<TextBufferView>(buffer, services);
        view->options(values, false);
        return view;
    }
};

} // namespace test_support
