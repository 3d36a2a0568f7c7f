// The page of a repository made with git, rendered into a headless window under a fixture theme:
// the control tree keyed by the discovered working directory, and the frame's areas where the
// layout puts them (header on top, the side-bar column on the left, the details beside it).
#include "../support/frame_fixture.h"
#include "core/support/json_test_values.h"
#include "corvane/browse/model/browse_page.h"
#include "corvane/client/messages/repo_client_context.h"
#include "corvane/page_render/frame/main_container.h"
#include "corvane/page_render/root/browse_page_render.h"
#include "render/support/text_font_support.h"
#include "support/git_fixture.h"
#include "ui/builders/info/info_area_control.h"
#include "ui/builders/support/manual_timers.h"
#include "ui/controls/support/fake_theme.h"
#include "ui/window/support/window_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using test_support::rgba;

// Takes a page from a real repository through discovery, rendering, layout and painting, then
// compares both the control bounds and the painted pixels. The fixture theme gives each area its
// own solid colour, so one pixel is enough to tell which area was drawn there. The page's branch
// state is filled in by hand, while its working directory comes from discovery. The theme must be
// set before the window opens, and the events pumped before any bounds or pixels are read.
value box(int m) {
    return value(value::array{value(m), value(m), value(m), value(m)});
}

SP<fake_theme> frame_theme() {
    SP<fake_theme> theme(new fake_theme);
    // The side bar has two entries with different colours, so the pixel check can tell which of
    // its class texts was matched.
    const std::vector<std::pair<const char*, value>> fills = {
        {"header", rgba(40, 60, 110)},
        {"details_panel", rgba(250, 250, 250)},
        {"side_bar_container", rgba(225, 228, 232)},
        {"side_bar_container with_graph", rgba(205, 212, 222)},
        {"loading", rgba(230, 140, 30)},
    };
    // Full opacity makes the painted pixel equal the tint exactly, with nothing blended in from
    // below.
    for (const auto& [name, colour] : fills)
        theme->add(name).set("layer0.tint", colour).set("layer0.opacity", value(1.0));
    theme->add("header").set("content_margin", box(6));
    theme->add("loading").set("content_margin", box(8));
    return theme;
}

class page_frame_window_test : public window_test {};

TEST_F(page_frame_window_test, repository_page_shows_its_frame) {
    // The tool bar's labels measure text: the fixed font set, not the machine's.
    test_support::use_test_fonts();
    test_support::git_repository repo;
    repo.write("README", "hello\n");
    repo.commit_all("First commit");
    // Written after the commit, so the working copy differs from the committed file.
    repo.write("README", "hello again\n");

    browse_page page(discover_page_location(repo.path() + "/"), {});
    // Both sides are made canonical, because a temporary folder reached through a symbolic link
    // would otherwise compare as a different path.
    const std::string top = std::filesystem::canonical(repo.path()).string();
    ASSERT_EQ(std::filesystem::canonical(page.working_dir).string(), top);
    // With neither the locations nor the history in a column of its own, a single left panel
    // remains, which the panel count below relies on.
    page.locations_as_column = false;
    page.commit_graph_as_column = false;

    page.head_ref.symbolic = true;
    page.head_ref.target = "refs/heads/main";
    page.head.bytes.fill(3);
    // Both counts are above zero, so the branch has moved apart from its upstream in both
    // directions, and the status line reads "main - diverged".
    page.upstream_status = {"origin/main", 1, 2};
    manual_timers timers;
    repo_client_context client;
    client.timers = &timers.timers;
    browse_page_changes changes;
    std::vector<browse_page_message> posted;
    auto builder = render_browse_page(page, client, changes,
                                      [&](browse_page_message&& m) { posted.push_back(std::move(m)); });
    SP<control> root = builder->create();
    ASSERT_NE(page_test::key_of<std::string>(root.get()), nullptr);
    EXPECT_EQ(*page_test::key_of<std::string>(root.get()), page.working_dir);

    SP<fake_theme> theme = frame_theme();
    root->set_theme(theme.get());
    constexpr int width = 900, height = 500;
    window_impl* w = open(root.get(), width, height);
    ASSERT_NE(w, nullptr);
    pump();
    int pixels_width = 0, pixels_height = 0;
    const std::vector<uint32_t> pixels =
        px_headless_pixels(w->native_window(), &pixels_width, &pixels_height);
    ASSERT_EQ(pixels_width, width);
    ASSERT_EQ(pixels_height, height);
    // Pixels are stored row by row, so (2, 2) is at 2 * 900 + 2 = 1802. The mask drops the alpha
    // byte and leaves red, green and blue.
    auto at = [&](int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)] & 0xFFFFFF; };

    auto& main = static_cast<main_container_control&>(*root);
    const rect header = main.header()->bounds();
    EXPECT_GT(header.y1, 0) << page_test::dump_text(*root);
    auto* sidebar = page_test::find_control<sidebar_container_control>(*root);
    ASSERT_NE(sidebar, nullptr);
    ASSERT_EQ(sidebar->left_panels.size(), 1u);
    const rect column = sidebar->left_panels[0].content->bounds_in_window();
    const rect details = sidebar->main->bounds_in_window();
    EXPECT_DOUBLE_EQ(column.x0, 0);
    // The edges are compared exactly, so the areas must meet with no gap or overlap: header above
    // column, column beside details, and details out to the window's right and bottom edges.
    EXPECT_DOUBLE_EQ(column.y0, header.y1);
    EXPECT_DOUBLE_EQ(details.x0, column.x1);
    EXPECT_DOUBLE_EQ(details.x1, width);
    EXPECT_DOUBLE_EQ(details.y1, height);

    // The tool bar's status line sits in the header, across its middle.
    auto* status = page_test::find_control<info_area_control>(*main.header());
    ASSERT_NE(status, nullptr);
    auto* branch = page_test::find_control<label_control>(*status);
    ASSERT_NE(branch, nullptr);
    EXPECT_EQ(branch->text(), "main - diverged");
    const rect line = status->bounds_in_window();
    EXPECT_GE(line.y0, 0);
    EXPECT_LE(line.y1, header.y1);
    // Starting left of 450 and ending right of it proves that the line crosses the middle without
    // fixing its width, which depends on the text.
    EXPECT_LT(line.x0, width / 2.0);
    EXPECT_GT(line.x1, width / 2.0);

    // Each area shows its own colour well inside it.
    EXPECT_EQ(at(2, 2), 0x283C6Eu);
    // This is 205, 212, 222, the fill of the with_graph entry, and not the plain side bar's 225,
    // 228, 232.
    EXPECT_EQ(at(int(column.x0) + 4, height - 4), 0xCDD4DEu);
    EXPECT_EQ(at(int(details.x1) - 4, height - 4), 0xFAFAFAu);
    w->close();
    pump();
}

} // namespace
