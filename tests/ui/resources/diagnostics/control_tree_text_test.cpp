// The control-tree dump against a golden text: classes, attribute names (unnamed bits as
// "unknown"), places in the window, changed properties sorted by name per class record with textures
// by path, and only the children whose bounds hold the point (their right and bottom edges do not).
#include "ui/resources/diagnostics/control_tree_text.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/json/json_value.h"
#include "render/texture/texture_cache.h"
#include "ui/controls/registry/control_class_info.h"
#include "ui/controls/theme/theme_attributes.h"
#include "ui/controls/themed/themed_control.h"
#include "ui/widgets/toggles/checkbox_control.h"

namespace {

void set_dump_property(control& c, const char* name, const value& v) {
    const property* p = find_property(c.get_class_record(), name);
    ASSERT_NE(p, nullptr) << name;
    p->set_value(c, v);
}

// Texture reads fail at once: the cache keeps the path the texture was asked for by.
class control_tree_text_test : public ::testing::Test {
protected:
    void SetUp() override {
        global_texture_cache().set_url_reader(
            [](const std::string& url, std::unique_ptr<texture_read_callback> callback, std::size_t) {
                callback->data_read(url, nullptr, 0);
                callback->finished();
            });
        panel_texture = px_load_texture("res://Packages/Test/panel.png", nullptr, nullptr);
    }
    void TearDown() override { px_release_texture(panel_texture); }

    uint32_t panel_texture = 0;
};

TEST_F(control_tree_text_test, a_small_themed_tree_matches_its_golden_text) {
    SP<themed_control> root(new themed_control);
    root->set_class("dump_root");
    root->set_bounds({0, 0, 200, 100});
    // Bit 50 has no name in theme files.
    root->set_attribute_mask(theme_attribute::selected | (uint64_t(1) << 50), false);
    set_dump_property(*root, "layer0.texture", value(int64_t(panel_texture)));
    set_dump_property(*root, "layer0.opacity", value(0.5));
    set_dump_property(*root, "content_margin", value(value::array{value(1), value(2), value(3), value(4)}));

    SP<themed_control> left(new themed_control);
    left->set_class("dump_left");
    root->add_child(left.get());
    left->set_bounds({10, 10, 60, 40});

    // Its left edge is at the point: it holds it.
    SP<checkbox_control> right(new checkbox_control(true));
    right->set_class("dump_right");
    root->add_child(right.get());
    right->set_bounds({60, 20, 120, 50});
    set_dump_property(*right, "box_margin", value(9));
    set_dump_property(*right, "layer1.tint", value(value::array{value(255), value(0), value(0)}));

    // Hover alone lists no attributes.
    SP<themed_control> inner(new themed_control);
    right->add_child(inner.get());
    inner->set_bounds({0, 5, 30.5, 25});
    inner->set_attribute_mask(theme_attribute::hover, false);

    const std::string golden = "dump_root [selected, unknown] pos: 0,0 size: 200,100\n"
                               "    .content_margin=[1, 2, 3, 4]\n"
                               "    .layer0.opacity=0.5\n"
                               "    .layer0.texture=res://Packages/Test/panel.png\n"
                               " dump_right [checked] pos: 60,20 size: 60,30\n"
                               "     .box_margin=9\n"
                               "     .layer1.tint=[255, 0, 0, 255]\n"
                               "  themed_control pos: 60,25 size: 30.5,20\n";
    EXPECT_EQ(dump_control_tree(*root, {60, 30}, 0), golden);
}

TEST_F(control_tree_text_test, right_and_bottom_edges_are_not_descended_into) {
    SP<themed_control> root(new themed_control);
    root->set_bounds({0, 0, 100, 100});
    SP<themed_control> child(new themed_control);
    root->add_child(child.get());
    child->set_bounds({10, 10, 50, 50});
    const std::string alone = "themed_control pos: 0,0 size: 100,100\n";
    EXPECT_EQ(dump_control_tree(*root, {50, 20}, 0), alone);
    EXPECT_EQ(dump_control_tree(*root, {20, 50}, 0), alone);
    EXPECT_EQ(dump_control_tree(*root, {10, 10}, 0), alone + " themed_control pos: 10,10 size: 40,40\n");
    // The depth indents a subtree dumped on its own.
    EXPECT_EQ(dump_control_tree(*child, {0, 0}, 3), "   themed_control pos: 10,10 size: 40,40\n");
}

} // namespace
