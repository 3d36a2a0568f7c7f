// Nine-patch texture boxes from the base theme's own PNG files, drawn by the raster renderer at UI
// scale 1 and 2 and compared with their reviewed images. Set CORVANE_UPDATE_GOLDEN=1 to rewrite them
// after a deliberate change (and look at them first).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "render/raster/skia_render_context.h"
#include "render/support/golden_image.h"
#include "render/support/texture_files.h"
#include "render/texture/texture_cache.h"
#include "ui/controls/support/ui_scale_guard.h"
#include "ui/controls/themed/texture_box.h"

namespace {

const std::string textures = CORVANE_SOURCE_DIR "/res/Duduz - Uvozuzu/common/";

// The global cache reads the files (and their @2x variants) through a reader the test runs.
class loaded_textures {
public:
    loaded_textures() { global_texture_cache().set_url_reader(reader_.function()); }
    ~loaded_textures() {
        for (uint32_t id : ids_)
            px_release_texture(id);
        global_texture_cache().set_url_reader({});
    }
    uint32_t load(const std::string& name) {
        ids_.push_back(px_load_texture(textures + name, nullptr, nullptr));
        reader_.run();
        return ids_.back();
    }

private:
    test_support::stepping_reader reader_;
    std::vector<uint32_t> ids_;
};

void layer(texture_box& box, uint32_t texture, rgba8 tint, rect margin, bool center = true) {
    box.set_texture(texture);
    box.set_tint(tint);
    box.set_opacity(1);
    box.set_inner_margin(margin);
    box.set_draw_center(center);
}

TEST(texture_box_golden, nine_patches_of_real_textures_match_their_reviewed_images_at_scale_1_and_2) {
    loaded_textures loaded;
    const uint32_t fill = loaded.load("rounded_fill.png");
    const uint32_t rim = loaded.load("rounded_border.png");
    const uint32_t shadow = loaded.load("linux_shadow.png");
    const uint32_t check = loaded.load("check_mark.png");
    for (int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        const ui_scale_guard guard(scale);
        const int width = 220 * scale, height = 60 * scale;
        std::vector<uint32_t> pixels(size_t(width) * height, 0xFFDDE4EEu);
        skia_render_context context(&global_texture_cache(),
                                    pixel_access{pixels.data(), width, height, width}, {0, 0, width, height},
                                    0, 1.0);
        auto at = [scale](double x0, double y0, double x1, double y1) {
            return rect{x0 * scale, y0 * scale, x1 * scale, y1 * scale};
        };
        // A button face: a white fill under a slate rim, both cut at 4.
        texture_box face, border;
        layer(face, fill, rgba8{0xFFFFFFFFu}, {4, 4, 4, 4});
        layer(border, rim, rgba8{0xFF806A5Au}, {4, 4, 4, 4});
        face.draw(context, at(8, 12, 88, 40));
        border.draw(context, at(8, 12, 88, 40));
        // A popup: its shadow without the centre, then the popup over the centre.
        texture_box popup_shadow, popup;
        layer(popup_shadow, shadow, rgba8{0xFFFFFFFFu}, {12, 10, 12, 14}, false);
        layer(popup, fill, rgba8{0xFFF8F8F8u}, {4, 4, 4, 4});
        popup_shadow.draw(context, at(100, 2, 184, 58));
        popup.draw(context, at(112, 12, 172, 44));
        // A check mark stretched once (no margins), tinted blue.
        texture_box mark;
        layer(mark, check, rgba8{0xFFC9662Bu}, {});
        mark.draw(context, at(196, 20, 209, 33));
        test_support::check_against_golden("texture_box_nine_patch_" + std::to_string(scale) + "x", pixels,
                                           width, height);
    }
}

} // namespace
