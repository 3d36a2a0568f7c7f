// Building the text control scene.
#include "text/view/support/text_control_scene.h"

#include "platform/px_platform.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/syntax/schemes/selector_styler.h"
#include "text/view/environment/standard_text_control_parts.h"
#include "text/view/render/token_renderer.h"
#include "text/view/render/token_renderer_factory.h"
#include "text/view/support/scheme_colors.h"
#include "ui/resources/settings/settings.h"

namespace test_support {

namespace {

using test_support::rgb;

// The scenes address this text by character offset, so an edit near the top moves the selection
// and the annotations. The first line takes offsets 0 to 34, the second starts at 35 and the third
// at 53; a tab or a line feed counts as one character.
const char32_t* const fixture_file = U"// Sums the numbers below a limit.\n"
                                     U"/* Loops count up\n"
                                     U"   from zero. */\n"
                                     U"int sum(int limit) {\n"
                                     U"\tint total = 0;\n"
                                     U"\tfor (int i = 0; i < limit; ++i) {\n"
                                     U"\t\ttotal += i * 2;\n"
                                     U"\n"
                                     U"\t\tlog(\"step\", i);\n"
                                     U"\t}\n"
                                     U"\treturn total;\n"
                                     U"}\n";

// Makes a new scheme on each call, so the two views of a scene do not share one.
SP<SelectorStyler> fixture_scheme() {
    SP<SelectorStyler> scheme = make_sp<SelectorStyler>();
    // Operators, terminators and brackets stay quieter than the words around them; the comment and
    // string marks take their comment's and string's colour, being inside those scopes.
    const std::pair<const char*, uint32_t> rules[] = {{"comment", 0x5f8a4e},
                                                      {"string", 0xb35c14},
                                                      {"constant.numeric", 0xb0302a},
                                                      {"constant.language", 0xb0302a},
                                                      {"keyword", 0x8a3fa0},
                                                      {"keyword.operator", 0x77737f},
                                                      {"storage.type", 0x1f6fa8},
                                                      {"entity.name.function", 0x2a7f86},
                                                      {"punctuation.section", 0x77737f},
                                                      {"punctuation.terminator", 0x77737f}};
    // Sets only the foreground; the rest of each rule_style keeps its defaults.
    for (const auto& [selector, colour] : rules) {
        rule_style style;
        style.foreground = rgb(colour);
        scheme->add_rule(selector, style);
    }
    return scheme;
}

// Writes straight into the given globals and leaves the fields not named here as they were.
void apply_fixture_globals(scheme_globals& g) {
    g.foreground = rgb(0x2b2b30);
    g.background = rgb(0xfbfaf5);
    g.gutter = rgb(0xefede4);
    g.gutter_foreground = rgb(0x9a968a);
    g.gutter_foreground_highlight = rgb(0x3a3a40);
    g.selection_style.background = rgb(0xcfe0f7);
    g.selection_border = rgb(0x6a8fc8);
    // Same colours as the active selection above, so the expected pixels do not depend on which
    // control has the focus.
    g.inactive_selection_style.background = rgb(0xcfe0f7);
    g.inactive_selection_border = rgb(0x6a8fc8);
    g.guide = rgb(0xd2cfc2);
    g.line_highlight = rgb(0xf3f1e8);
    g.line_highlight_mix = rgb(0xf3f1e8);
}

} // namespace

// Fills services_ before the first make_view, because make_view hands it to each new view. The
// syntax must be ready by then too, as both buffers are built on it. The services hold plain
// pointers to fonts_ and layouts_, which the scene owns.
text_control_scene::text_control_scene() : layouts_(std::make_unique<token_renderer_factory>()) {
    syntax_ = make_sp<Syntax>(nullptr);
    syntax_->set_lexer(packages_.load_lexer("c_family.velvane-syntax"));
    services_.fonts = &fonts_;
    services_.layouts = layouts_.get();
    // Deferred work (the completion list's query) runs on the platform's loop, as in the program.
    services_.main_queue = &px_main_queue;
    root = make_sp<control>();
    root->set_bounds({0, 0, width, height});

    // The view is adjusted after make_view, which has already applied the settings common to both
    // views.
    SP<TextBufferView> file_view = make_view(fixture_file);
    file_view->settings_record.line_numbers = true;
    file_view->settings_record.indent_guides = indent_guide_flag::draw_normal;
    // From the "count" of the first comment to the middle of the second line.
    file_view->selection()->regions().regions = {{44, 61}};
    // The control is given a plain pointer; views_ holds a reference to the view for as long as
    // the scene lives.
    file = make_sp<skyline_text_control>(file_view.get(),
                                         text_control_init_data{.parts = &standard_text_control_parts()});
    file->set_bounds({0, 0, width, 200});
    root->add_child(file.get());

    SP<TextBufferView> empty_view = make_view(U"");
    empty_view->settings_record.gutter = false;
    empty = make_sp<skyline_text_control>(empty_view.get(),
                                          text_control_init_data{.parts = &standard_text_control_parts()});
    empty->set_placeholder(U"Commit message");
    // The file control ends at 200 and this one starts at 210, which leaves ten rows of pixels
    // between them.
    empty->set_bounds({0, 210, width, height});
    root->add_child(empty.get());
}

// Takes the tree apart while all three controls are still held. Once this body ends, members go in
// reverse order of declaration, so empty and file are released before root.
text_control_scene::~text_control_scene() {
    root->remove_child(empty.get());
    root->remove_child(file.get());
}

// Builds a view with the settings, colours and width that both controls share, with one caret at
// offset 0. The caller then changes what differs, such as the gutter or the selection.
SP<TextBufferView> text_control_scene::make_view(const std::u32string& text) {
    SP<TextBuffer> buffer = make_sp<TextBuffer>(syntax_);
    // An empty text is not inserted at all, so the placeholder's buffer stays as it was made.
    if (!text.empty())
        buffer->insertCharacters(0, u32_range(text), true, false);
    SP<TextBufferView> view = make_sp<TextBufferView>(buffer, services_);
    SP<settings> values = make_sp<settings>();
    values->set("font_face", value("DejaVu Sans Mono"));
    values->set("font_size", value(9));
    // Without wrapping, each line of the fixture stays one row, whatever the width of the face.
    values->set("word_wrap", value(false));
    values->set("tab_size", value(4));
    view->options(values, false);
    // Comes after the options, so the tests' colours are the last ones written before the view is
    // handed out.
    apply_fixture_globals(view->settings_record.globals);
    view->styler = make_sp<Styler>(fixture_scheme());
    view->set_view_width(float(width));
    // Both views get a viewport 200 high, although the empty control is lower than that.
    view->viewport_size = {double(width), 200};
    view->selection()->regions().regions = {{0, 0}};
    views_.push_back(view);
    return view;
}

} // namespace test_support
