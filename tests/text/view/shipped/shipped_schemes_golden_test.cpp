// The shipped colour schemes as the editor paints them: a C++ file and a patch, each lexed with its
// shipped syntax, in DejaVu Sans Mono with line numbers and a selection, painted by the raster
// renderer in a headless window and compared with reviewed images (CORVANE_UPDATE_GOLDEN=1
// rewrites them; look at them first).
#include "render/support/golden_image.h"
#include "render/support/text_font_support.h"
#include "render/text/font_factory.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/support/shipped_packages.h"
#include "text/syntax/schemes/selector_styler.h"
#include "text/view/control/skyline_text_control.h"
#include "text/view/environment/standard_text_control_parts.h"
#include "text/view/render/token_renderer.h"
#include "text/view/render/token_renderer_factory.h"
#include "ui/resources/settings/settings.h"
#include "ui/window/support/headless_capture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The picture is one window with two panes stacked in it: the C++ file from 0 to 170 and the patch
// from 170 to 315. These sizes set the window, the panes and the size of the images compared, so a
// change to one of them calls for new images.
constexpr int width = 400;
constexpr int cpp_height = 170;
constexpr int diff_height = 145;
constexpr int height = cpp_height + diff_height;

// The selection passed in the scene's constructor counts characters of this text. An edit before
// position 131 moves what is selected, and so changes the image.
const char32_t* const cpp_sample = U"#include <string>\n"
                                   U"\n"
                                   U"// A branch that knows its remote.\n"
                                   U"class remote_branch final {\n"
                                   U"public:\n"
                                   U"    auto remote() const noexcept {\n"
                                   U"        return name_.substr(0, name_.find('/'));\n"
                                   U"    }\n"
                                   U"    std::string name_ = \"origin/main\";\n"
                                   U"    int ahead = 0x2a;\n"
                                   U"};\n";

// Has a line for each kind a patch distinguishes, from the file header to the missing newline
// note. In the three code lines the marker takes one column and the tab runs on to column 4, so
// their text lines up.
const char32_t* const diff_sample = U"diff --git a/src/view.c b/src/view.c\n"
                                    U"index 1a2b3c4..5d6e7f8 100644\n"
                                    U"--- a/src/view.c\n"
                                    U"+++ b/src/view.c\n"
                                    U"@@ -10,4 +10,4 @@ void rescan(struct view *v)\n"
                                    U" \trebuild(v);\n"
                                    U"-\tv->top = 0;\n"
                                    U"+\tv->top = keep(v);\n"
                                    U"\\ No newline at end of file\n";

// Two editors under one scheme: the C++ file above the patch.
class scheme_scene {
public:
    // The scheme and services are filled in before the first pane is added, because add_pane reads
    // both.
    explicit scheme_scene(const std::string& scheme_path)
        : layouts_(std::make_unique<token_renderer_factory>()) {
        scheme_ = packages_.load_scheme(scheme_path);
        services_.fonts = &fonts_;
        services_.layouts = layouts_.get();
        root = make_sp<control>();
        root->set_bounds({0, 0, width, height});
        // From 96, in the middle of "auto", to 131, six columns into the indentation of the next
        // line. The selection thus crosses a line end and starts inside a word.
        add_pane("Packages/C++/C++.velvane-syntax", cpp_sample, 0, cpp_height, {{96, 131}});
        add_pane("Packages/Diff/Diff.velvane-syntax", diff_sample, cpp_height, diff_height, {});
    }
    // Runs while the members are still alive, so the root lets go of the panes before they and
    // their views are destroyed, even if something else still holds the root.
    ~scheme_scene() {
        for (const SP<skyline_text_control>& pane : panes_)
            root->remove_child(pane.get());
    }

    SP<control> root;

private:
    // Builds one editor from the bottom up: lexer, syntax, buffer, view, control. The lexer is set
    // before the text goes in.
    void add_pane(const std::string& syntax_path, const std::u32string& text, int top, int pane_height,
                  std::vector<text_region> selection) {
        SP<Syntax> syntax = make_sp<Syntax>(nullptr);
        syntax->set_lexer(packages_.load_lexer(syntax_path));
        SP<TextBuffer> buffer = make_sp<TextBuffer>(syntax);
        buffer->insertCharacters(0, u32_range(text), true, false);
        SP<TextBufferView> view = make_sp<TextBufferView>(buffer, services_);
        SP<settings> values = make_sp<settings>();
        values->set("font_face", value("DejaVu Sans Mono"));
        values->set("font_size", value(9));
        values->set("word_wrap", value(false));
        values->set("tab_size", value(4));
        view->options(values, false);
        // Set after options() has run, so these values stand whatever it put there.
        view->settings_record.line_numbers = true;
        view->settings_record.globals = scheme_->globals;
        view->styler = make_sp<Styler>(scheme_);
        view->set_view_width(float(width));
        view->viewport_size = {double(width), double(pane_height)};
        // No selection given means a caret at the start, so the view has at least one region.
        view->selection()->regions().regions =
            selection.empty() ? std::vector<text_region>{{0, 0}} : selection;
        SP<skyline_text_control> pane = make_sp<skyline_text_control>(
            view.get(), text_control_init_data{.parts = &standard_text_control_parts()});
        pane->set_bounds({0, float(top), width, float(top + pane_height)});
        root->add_child(pane.get());
        // The control was made from a plain pointer to the view, so the scene holds on to both.
        views_.push_back(view);
        panes_.push_back(pane);
    }

    // Members are destroyed in reverse order: the panes before their views, and the views before
    // the services, layouts and fonts they were made with.
    test_support::shipped_packages packages_;
    SP<SelectorStyler> scheme_;
    px_canvas_font_factory fonts_;
    std::unique_ptr<token_layout_factory> layouts_;
    view_services services_;
    std::vector<SP<TextBufferView>> views_;
    std::vector<SP<skyline_text_control>> panes_;
};

struct scheme_case {
    const char* path;
    const char* golden;
};

class shipped_scheme_golden : public testing::TestWithParam<scheme_case> {};

TEST_P(shipped_scheme_golden, cpp_and_patch_match_their_reviewed_image) {
    // Comes before the scene is built, since the views ask for their font by name.
    test_support::use_test_fonts();
    // Lives outside the callbacks because the first one makes it and the last one resets it.
    std::unique_ptr<scheme_scene> scene;
    std::vector<uint32_t> pixels =
        test_support::headless_window_pixels(width, height,
                                             {[&] {
                                                  scene = std::make_unique<scheme_scene>(GetParam().path);
                                                  return static_cast<control*>(scene->root.get());
                                              },
                                              {},
                                              [&] { scene.reset(); }});
    // Stops here if the capture failed or has another size, since the comparison below takes the
    // size for granted.
    ASSERT_EQ(pixels.size(), size_t(width) * height);
    // Makes each pixel opaque, so 00102030 becomes ff102030 and only the colours are compared.
    for (uint32_t& p : pixels)
        p |= 0xFF000000u;
    test_support::check_against_golden(GetParam().golden, pixels, width, height);
}

// Cases are named after their golden, because a test name can hold only letters, digits and
// underscores, and the paths have spaces and slashes.
INSTANTIATE_TEST_SUITE_P(
    light_and_dark, shipped_scheme_golden,
    testing::Values(
        scheme_case{"Packages/Color Scheme - Default/Ondrel.velvane-color-scheme", "scheme_ondrel"},
        scheme_case{"Packages/Color Scheme - Default/Tessaly.velvane-color-scheme", "scheme_tessaly"}),
    [](const testing::TestParamInfo<scheme_case>& info) { return std::string(info.param.golden); });

} // namespace
