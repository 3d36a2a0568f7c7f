// The text control scene painted by a headless window.
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/selection/region_keys.h"
#include "text/view/popup/annotation_html_control.h"
#include "text/view/support/text_control_scene.h"
#include "ui/window/support/headless_capture.h"

#include <memory>

namespace test_support {

// The scene is made inside the first callback because its constructor needs a started platform.
// The variable lives out here so that the root handed to the window stays alive until the last
// callback drops it.
std::vector<uint32_t> headless_text_control_scene() {
    std::unique_ptr<text_control_scene> scene;
    return headless_window_pixels(text_control_scene::width, text_control_scene::height,
                                  {[&] {
                                       scene = std::make_unique<text_control_scene>();
                                       return static_cast<control*>(scene->root.get());
                                   },
                                   {},
                                   [&] { scene.reset(); }});
}

void annotate_scene(skyline_text_control& file) {
    // As a scroll area would show it: the viewport is the text's part of the control.
    file.set_visible_rect({0, 0, file.width(), file.height()}, {0, 0, file.width(), file.height()});
    region_entry& entry = file.view().selection()->keyed_regions()[region_key("lint")];
    // Two empty regions for the two notes below. Offset 70 is the start of the "int sum" row, just
    // after the line feed at 69 that ends the comment, and 72 is two characters further, so both
    // notes share that row.
    entry.regions.regions = {{70, 70}, {72, 72}};
    auto notes = std::make_shared<region_annotations>();
    notes->html = {"<span>unused result</span>", "<span>shadowed <b>limit</b></span>"};
    notes->color = "#d05a3c";
    entry.annotations = notes;
    // The entry was changed directly in the selection, so the control has to be told that its
    // annotations are out of date.
    file.mark_annotations_dirty();
}

// Annotates the scene before the window gets its root, so the notes are there for the first
// layout.
std::vector<uint32_t> headless_annotation_popup_scene() {
    std::unique_ptr<text_control_scene> scene;
    return headless_window_pixels(text_control_scene::width, text_control_scene::height,
                                  {[&] {
                                       scene = std::make_unique<text_control_scene>();
                                       annotate_scene(*scene->file);
                                       return static_cast<control*>(scene->root.get());
                                   },
                                   [&] {
                                       // Runs in a later callback than the annotating, since the
                                       // note controls come into being only when the file control
                                       // lays out.
                                       for (auto& [html, note] : scene->file->annotation_controls())
                                           scene->file->add_annotation_popup(note.get());
                                   },
                                   [&] {
                                       // The popup shows notes of the file control, so it is
                                       // hidden before the scene and that control go.
                                       scene->file->hide_popup();
                                       scene.reset();
                                   }});
}

} // namespace test_support
