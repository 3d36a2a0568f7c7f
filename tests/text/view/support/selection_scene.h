// Text areas in a window for the pointer-selection tests: multi-line widget fields in scroll areas
// over a grey backdrop, with a monospaced face so that positions are easy to aim at. The platform
// (headless or on Xvfb) must run before a scene is made.
#pragma once

#include "core/fs/default_file_system.h"
#include "text/buffer/view/token_layout.h"
#include "text/view/environment/skyline_widget_control.h"
#include "text/view/environment/text_control_environment.h"
#include "ui/controls/tree/control.h"
#include "ui/resources/loader/resource_loader.h"
#include "ui/resources/settings_loader/settings_loader.h"
#include "ui/widgets/scroll/scroll_area_control.h"

#include <memory>
#include <string>
#include <vector>

namespace test_support {

// Counts its paints: the window is on the screen once it drew.
struct selection_backdrop final : control {
    int draws = 0;
    void draw(px_render_context& context, rect) override;
};

struct selection_scene {
    static constexpr int width = 420;
    static constexpr int height = 200;

    // One area per text, side by side; extra settings apply to every area.
    explicit selection_scene(const std::vector<std::string>& texts, bool gutter = false);
    ~selection_scene();
    selection_scene(const selection_scene&) = delete;
    selection_scene& operator=(const selection_scene&) = delete;

    // The window point of a text position's caret, a little inside its line (dx moves it along).
    vec2 point_of(size_t area, int64_t position, double dx = 1) const;
    // The window point of a row and a column of the monospaced text.
    vec2 point_at(size_t area, int32_t row, int32_t column) const;
    // The selection as "a-b" pairs, blank separated.
    std::string selection(size_t area = 0) const;

    default_file_system files;
    resource_loader loader;
    settings_loader settings_files;
    text_control_environment environment;
    std::unique_ptr<token_layout_factory> renderers;
    SP<selection_backdrop> root;
    std::vector<SP<skyline_widget_control>> texts;
    std::vector<SP<scroll_area_control>> areas;
};

} // namespace test_support
