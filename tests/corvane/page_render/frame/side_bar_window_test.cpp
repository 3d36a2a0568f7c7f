// The side bar of a repository made with git, rendered into a headless window: the Locations tab's
// tree shows the repository's sections and branches beside the history's column. With
// CORVANE_SCREENSHOT_DIR set, the window's picture is written there as side_bar.png.
#include "../support/frame_fixture.h"
#include "corvane/browse/support/running_page.h"
#include "corvane/page_render/root/browse_page_render.h"
#include "render/support/text_font_support.h"
#include "ui/builders/support/manual_timers.h"
#include "ui/builders/tree/tree_builder.h"
#include "ui/controls/support/fake_theme.h"
#include "ui/widgets/labels/label_control.h"
#include "ui/window/support/window_test_support.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

// Renders a real repository's refs into a headless window and checks the tree by the set of label
// texts found under it. The walk covers the whole control subtree, so a missing text means that no
// label was made for it, as for rows in a collapsed folder. Git commands come first, then a rescan
// so that the page knows of them, then the render and a pump before the tree is searched. The
// picture is an optional extra that no check depends on.
void collect_labels(control& c, std::set<std::string>& out) {
    if (auto* label = dynamic_cast<label_control*>(&c))
        out.insert(label->text());
    for (control* child = c.first_child(); child; child = child->next_sibling())
        collect_labels(*child, out);
}

// Without the environment variable this returns at once, so an ordinary run writes no file. The
// result of the write is not examined either, so it cannot fail the test.
void write_screenshot(const std::vector<uint32_t>& pixels, int width, int height) {
    const char* folder = std::getenv("CORVANE_SCREENSHOT_DIR");
    if (!folder)
        return;
    // Works on a copy because the caller's pixels are const. Alpha is forced to 255 since cairo's
    // ARGB32 format honours it, and a pixel with alpha 0 would come out transparent in the
    // picture.
    std::vector<uint32_t> opaque(pixels);
    for (uint32_t& p : opaque)
        p |= 0xFF000000u;
    // The surface borrows the vector's memory instead of copying it, so the vector has to stay
    // alive and unresized until the surface is destroyed. Each pixel takes 4 bytes, hence the
    // stride.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(opaque.data()), CAIRO_FORMAT_ARGB32, width, height, width * 4);
    cairo_surface_write_to_png(surface, (std::string(folder) + "/side_bar.png").c_str());
    cairo_surface_destroy(surface);
}

class side_bar_window_test : public window_test {};

TEST_F(side_bar_window_test, the_locations_tab_lists_the_repositorys_refs) {
    test_support::use_test_fonts();
    browse_test::running_page r;
    // Renames the current branch by force, so the expected name does not depend on git's
    // configured default.
    r.repo.git({"branch", "-M", "main"});
    // The slash makes the tree show a folder "feature" with "login" inside it.
    r.repo.git({"branch", "feature/login"});
    r.repo.git({"tag", "v1"});
    // The refs were changed by git behind the page's back, so it has to read them again before it
    // is rendered.
    r.rescan();
    r.page.locations_as_column = true;
    r.page.commit_graph_as_column = false;

    manual_timers timers;
    repo_client_context client;
    client.timers = &timers.timers;
    browse_page_changes changes;
    std::vector<browse_page_message> posted;
    auto builder = render_browse_page(r.page, client, changes,
                                      [&](browse_page_message&& m) { posted.push_back(std::move(m)); });
    SP<control> root = builder->create();
    SP<fake_theme> theme(new fake_theme);
    theme->add("side_bar_container")
        .set("layer0.tint", value(value::array{value(225), value(228), value(232), value(255)}))
        .set("layer0.opacity", value(1.0));
    root->set_theme(theme.get());
    constexpr int width = 900, height = 500;
    window_impl* w = open(root.get(), width, height);
    ASSERT_NE(w, nullptr);
    pump();

    auto* tree = page_test::find_control<handler_owning_tree_control>(*root);
    ASSERT_NE(tree, nullptr) << page_test::dump_text(*root);
    EXPECT_STREQ(tree->class_text(), "location_bar_tree");
    EXPECT_LT(tree->bounds_in_window().x1, width / 2.0);
    // A set holds each text once, so the counts below are 1 for shown and 0 for absent, however
    // many labels share a text.
    std::set<std::string> labels;
    collect_labels(*tree, labels);
    for (const char* shown :
         {"BRANCHES (2)", "feature", "main", "REMOTES (0)", "TAGS (1)", "STASHES (0)", "SUBMODULES (0)"})
        EXPECT_EQ(labels.count(shown), 1u) << shown;
    // Folders and the other sections start collapsed.
    EXPECT_EQ(labels.count("login"), 0u);
    // The tag is counted in "TAGS (1)" yet has no label of its own, which shows that the count
    // does not depend on the section being open.
    EXPECT_EQ(labels.count("v1"), 0u);

    int pixels_width = 0, pixels_height = 0;
    const std::vector<uint32_t> pixels =
        px_headless_pixels(w->native_window(), &pixels_width, &pixels_height);
    ASSERT_EQ(pixels_width, width);
    write_screenshot(pixels, pixels_width, pixels_height);
    w->close();
    pump();
}

} // namespace
