// The text control scene with what it shows besides its text, painted by the raster renderer in a
// headless window against reviewed images: an inline diff phantom and an HTML phantom between the
// lines, and an annotation with its popup open.
#include "render/support/golden_image.h"
#include "render/support/text_font_support.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/selection/region_keys.h"
#include "text/view/phantoms/html_phantom.h"
#include "text/view/popup/annotation_html_control.h"
#include "text/view/support/text_control_scene.h"
#include "ui/window/support/headless_capture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using test_support::text_control_scene;

// The deleted line comes back under the line that replaced it.
void add_phantoms(skyline_text_control& file) {
    // The buffer behind the scene's view owns both phantoms, so nothing here has to keep them
    // until the window paints.
    TextBuffer& buffer = file.view().buffer();
    // Static because it outlives the call in two roles: the token run below points straight into
    // its characters, and its address is the key of the phantom. A local string would leave both
    // dangling by the time the scene is painted.
    static const std::u32string deleted = U"\tint total = 1;\n";
    token_run run;
    run.begin = deleted.data();
    run.end = deleted.data() + deleted.size();
    // The factory and the empty region take the same offset, so the diff block and its anchor move
    // together when this number changes. The offset counts characters of the scene's own text and
    // has to follow any edit to it.
    const int64_t after_total = 96;
    buffer.add_phantom(&deleted, {after_total, after_total},
                       buffer.inline_diff_phantom_factory(after_total, std::vector<token_run>{run}),
                       phantom_kind::under_line);

    // The note is filled in completely and refreshed while this function still owns it; after the
    // move into add_phantom the pointer is empty and must not be used.
    auto note = std::make_unique<html_phantom>();
    note->html = "<div class=\"box\">Merged from <b>topic</b></div>";
    note->margin = {4, 2, 4, 2};
    // The box rule comes after the view's own phantom styles, so under the CSS cascade it wins
    // over an earlier rule of equal weight.
    const std::string css =
        phantom_css(file.view()) + " .box { background-color: #e6edf7; color: #334; padding: 2px 6px }";
    // Captures the style sheet by value, since the function stays with the note after this local
    // string is gone.
    note->style_function = [css] {
        html_control_style_info style;
        style.css = css;
        return style;
    };
    note->refresh();
    // Only the address matters, not the zero: it gives this phantom a key distinct from that of
    // the deleted line, and being static it stays unique for the process.
    static const int key = 0;
    buffer.add_phantom(&key, {52, 52}, std::move(note), phantom_kind::under_line);
}

// The callbacks share the scene by reference. The first builds it and returns a bare pointer to
// its root, the second has nothing to adjust, and the last destroys it. Ownership stays with the
// local pointer throughout, so the root is valid only between the first and the last callback.
std::vector<uint32_t> capture_phantoms() {
    test_support::use_test_fonts();
    std::unique_ptr<text_control_scene> scene;
    std::vector<uint32_t> pixels =
        test_support::headless_window_pixels(text_control_scene::width, text_control_scene::height,
                                             {[&] {
                                                  scene = std::make_unique<text_control_scene>();
                                                  add_phantoms(*scene->file);
                                                  return static_cast<control*>(scene->root.get());
                                              },
                                              {},
                                              [&] { scene.reset(); }});
    // Forces the top byte of each pixel to full, so 0x00E6EDF7 becomes 0xFFE6EDF7 and the
    // comparison depends only on the lower three bytes.
    for (uint32_t& p : pixels)
        p |= 0xFF000000u;
    return pixels;
}

TEST(text_control_extras_golden, phantoms_between_the_lines) {
    std::vector<uint32_t> pixels = capture_phantoms();
    // Stops the test on a wrong size, because the comparison below reads the vector as width times
    // height pixels.
    ASSERT_EQ(pixels.size(), size_t(text_control_scene::width) * text_control_scene::height);
    test_support::check_against_golden("text_control_phantoms", pixels, text_control_scene::width,
                                       text_control_scene::height);
}

TEST(text_control_extras_golden, an_open_annotation_popup) {
    test_support::use_test_fonts();
    std::vector<uint32_t> pixels = test_support::headless_annotation_popup_scene();
    for (uint32_t& p : pixels)
        p |= 0xFF000000u;
    ASSERT_EQ(pixels.size(), size_t(text_control_scene::width) * text_control_scene::height);
    test_support::check_against_golden("text_control_annotation_popup", pixels, text_control_scene::width,
                                       text_control_scene::height);
}

// A two-line note on the fourth line: collapsed to its first line with the "more" mark; with
// faded, its colours blended into the text's background while the bar keeps its own.
std::vector<uint32_t> capture_more_mark(bool faded) {
    test_support::use_test_fonts();
    std::unique_ptr<text_control_scene> scene;
    std::vector<uint32_t> pixels = test_support::headless_window_pixels(
        text_control_scene::width, text_control_scene::height,
        {[&] {
             scene = std::make_unique<text_control_scene>();
             skyline_text_control& file = *scene->file;
             // Makes the whole control visible before the annotation is added, so that the note on
             // the fourth line lies within the visible part.
             file.set_visible_rect({0, 0, file.width(), file.height()}, {0, 0, file.width(), file.height()});
             region_entry& entry = file.view().selection()->keyed_regions()[region_key("lint")];
             // One empty region takes one note. The two string literals below have no comma
             // between them, so they join into a single html entry with two blocks; a comma would
             // make it two entries for one region.
             entry.regions.regions = {{70, 70}};
             auto notes = std::make_shared<region_annotations>();
             notes->html = {"<div style=\"background-color: #f6e3dc; color: #8a2b12\">unused result</div>"
                            "<div>of the call</div>"};
             notes->color = "#d05a3c";
             entry.annotations = notes;
             // The entry was written directly into the keyed regions, past the control, so the
             // control has to be told that its annotations changed.
             file.mark_annotations_dirty();
             return static_cast<control*>(scene->root.get());
         },
         [&] {
             // Runs in the second callback, because the annotation controls belong to a scene that
             // the first one builds. Both tests pass through this loop, one setting false and one
             // true, so their images differ only by the flag; invalidate() asks for a repaint with
             // it.
             for (auto& [html, note] : scene->file->annotation_controls()) {
                 note->set_faded(faded);
                 note->invalidate();
             }
         },
         [&] { scene.reset(); }});
    for (uint32_t& p : pixels)
        p |= 0xFF000000u;
    return pixels;
}

TEST(text_control_extras_golden, a_collapsed_annotation_with_its_more_mark) {
    std::vector<uint32_t> pixels = capture_more_mark(false);
    ASSERT_EQ(pixels.size(), size_t(text_control_scene::width) * text_control_scene::height);
    test_support::check_against_golden("text_control_annotation_more", pixels, text_control_scene::width,
                                       text_control_scene::height);
}

TEST(text_control_extras_golden, a_faded_annotation) {
    std::vector<uint32_t> pixels = capture_more_mark(true);
    ASSERT_EQ(pixels.size(), size_t(text_control_scene::width) * text_control_scene::height);
    test_support::check_against_golden("text_control_annotation_faded", pixels, text_control_scene::width,
                                       text_control_scene::height);
}

} // namespace
