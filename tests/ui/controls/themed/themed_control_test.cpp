// Themed controls: their property class, tints per layer, lightness attributes, the content margin
// at the UI scale, drawing with the control's opacity, and hover.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/concurrency/clock.h"
#include "platform/pixel_snap.h"
#include "render/support/recording_render_context.h"
#include "ui/controls/registry/control_class_info.h"
#include "ui/controls/support/fake_theme.h"
#include "ui/controls/support/fake_window.h"
#include "ui/controls/support/probe_control.h"
#include "ui/controls/support/ui_scale_guard.h"
#include "ui/controls/theme/theme_attributes.h"
#include "ui/controls/themed/themed_control.h"
#include "ui/controls/tree/animation_clock.h"

using test_support::recording_render_context;

namespace {

void set(control& c, const char* name, const value& v) {
    const property* p = find_property(c.get_class_record(), name);
    ASSERT_NE(p, nullptr) << name;
    p->set_value(c, v);
}

} // namespace

TEST(themed_control, registers_its_properties_after_the_layers) {
    const control_class_info& record = themed_control::class_record();
    EXPECT_EQ(record.name(), "themed_control");
    EXPECT_EQ(record.parent(), &control::class_record());
    const char* names[] = {"layer0.texture", "layer0.repeat",  "layer3.texture",
                           "layer3.repeat",  "content_margin", "hit_test_level",
                           "blur",           "tint_index",     "tint_modifier"};
    const uint32_t indexes[] = {0, 5, 18, 23, 24, 25, 26, 27, 28};
    for (int i = 0; i < 9; ++i) {
        const property* p = find_property(record, names[i]);
        ASSERT_NE(p, nullptr) << names[i];
        EXPECT_EQ(p->index, indexes[i]) << names[i];
    }
    SP<themed_control> c(new themed_control);
    set(*c, "layer2.opacity", value(0.5));
    set(*c, "layer2.tint", value(value::array{value(1), value(2), value(3), value(4)}));
    EXPECT_EQ(c->layer(2).opacity(), 0.5f);
    EXPECT_EQ(c->layer(2).tint().value, 0x04030201u);
    set(*c, "tint_index", value(1));
    EXPECT_EQ(c->tint_index(), 1);
}

// The layer tint_index takes the tint colour with the modifier mixed in by its alpha; every other
// layer has no override (all bits set) and draws with its own tint.
TEST(themed_control, tints_reach_the_layer_of_the_tint_index) {
    struct row {
        int32_t index;
        uint32_t color;
        uint32_t modifier;
        uint32_t tint;
    };
    const row rows[] = {
        {-1, 0xFF0000FF, 0x00000000, 0},
        {0, 0xFF0000FF, 0x00000000, 0xFF0000FF},
        {2, 0x80336699, 0x00000000, 0x80336699},
        // Half of blue over red, keeping the base alpha.
        {3, 0xC00000FF, 0x80FF0000, 0xC080007F},
        {1, 0xFFFFFFFF, 0xFF000000, 0xFF000000},
        {4, 0xFF0000FF, 0x00000000, 0},
    };
    for (const row& r : rows) {
        SP<themed_control> c(new themed_control);
        c->set_tint_color(rgba8{r.color});
        c->set_tint_modifier(rgba8{r.modifier});
        c->set_tint_index(r.index);
        for (int i = 0; i < themed_control::layer_count; ++i) {
            const uint32_t expected = i == r.index ? r.tint : no_tint_override;
            EXPECT_EQ(c->layer(i).tint_override(), expected) << "index " << r.index << " layer " << i;
        }
    }
}

TEST(themed_control, the_tint_colour_picks_one_lightness_attribute) {
    struct row {
        uint32_t color;
        uint64_t bit;
    };
    // HSV values 0.05, 0.2, 0.5 and 0.9 (the largest channel 13, 51, 128 and 230 of 255).
    const row rows[] = {
        {0xFF00000D, theme_attribute::file_dark},   {0xFF330000, theme_attribute::file_medium_dark},
        {0xFF008000, theme_attribute::file_medium}, {0xFFE6E6E6, theme_attribute::file_light},
        {0xFF000000, theme_attribute::file_dark},   {0xFF1A1A1A, theme_attribute::file_medium_dark},
    };
    SP<themed_control> c(new themed_control);
    c->add_attributes(theme_attribute::hover | theme_attribute::file_light | theme_attribute::file_medium,
                      false);
    for (const row& r : rows) {
        c->set_tint_color(rgba8{r.color});
        EXPECT_EQ(c->attributes() & theme_attribute::lightness_mask, r.bit) << std::hex << r.color;
        EXPECT_TRUE(c->attributes() & theme_attribute::hover);
    }
}

TEST(themed_control, the_content_margin_is_ui_scaled_and_tells_the_parent) {
    struct row {
        double scale;
        rect given;
        rect stored;
    };
    const row rows[] = {
        {1, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {1.5, {1, 2, 3, 4}, {2, 3, 5, 6}},
        {2, {0.5, 2, 3, 4}, {1, 4, 6, 8}},
    };
    for (const row& r : rows) {
        const ui_scale_guard guard(r.scale);
        SP<probe_control> parent(new probe_control);
        SP<themed_control> c(new themed_control);
        parent->add_child(c.get());
        set(*c, "content_margin",
            value(value::array{value(r.given.x0), value(r.given.y0), value(r.given.x1), value(r.given.y1)}));
        EXPECT_EQ(c->content_margin(), r.stored) << "scale " << r.scale;
        EXPECT_EQ(parent->measure_changes, 1);
        EXPECT_TRUE(c->layout_dirty());
        const measure_result m = c->measure({100, 100});
        EXPECT_EQ(m.minimum.x, r.stored.x0 + r.stored.x1);
        EXPECT_EQ(m.preferred.y, r.stored.y0 + r.stored.y1);
        // The same margin again changes nothing.
        c->set_content_margin(r.given);
        EXPECT_EQ(parent->measure_changes, 1);
    }
}

// Layers are drawn in order, the visible ones only, each with its opacity times the control's; the
// control's opacity leaves the layers' own values as they were and invalidates nothing.
TEST(themed_control, draws_its_visible_layers_with_its_opacity) {
    fake_window window;
    SP<themed_control> c(new themed_control);
    window.set_root_control(c.get());
    c->set_bounds({0, 0, 20, 10});
    c->layer(0).set_opacity(1);
    c->layer(0).set_tint(rgba8{0xFF0000FF});
    c->layer(2).set_opacity(0.5f);
    c->layer(2).set_tint(rgba8{0xFFFF0000});
    c->set_opacity(0.5f);
    window.clear_records();

    recording_render_context context;
    c->draw(context, c->local_rect());
    std::vector<std::string> drawn;
    for (const auto& call : context.calls())
        drawn.push_back(call.arguments);
    EXPECT_EQ(drawn, (std::vector<std::string>{"(0,0,20,10) color=7f0000ff texture=0 source=(0,0)-(0,0)",
                                               "(0,0,20,10) color=3fff0000 texture=0 source=(0,0)-(0,0)"}));
    EXPECT_EQ(c->layer(2).opacity(), 0.5f);
    EXPECT_TRUE(window.invalidated.empty());

    context.clear();
    c->set_opacity(0);
    c->draw(context, c->local_rect());
    EXPECT_TRUE(context.calls().empty());
    EXPECT_FALSE(window.invalidated.empty());
}

TEST(themed_control, layer_changes_invalidate_the_control) {
    fake_window window;
    SP<themed_control> c(new themed_control);
    window.set_root_control(c.get());
    c->set_bounds({0, 0, 20, 10});
    window.clear_records();
    set(*c, "layer1.opacity", value(1.0));
    ASSERT_EQ(window.invalidated.size(), 1u);
    EXPECT_EQ(window.invalidated[0], (rect{0, 0, 20, 10}));
    set(*c, "layer1.opacity", value(1.0));
    set(*c, "hit_test_level", value(0.5));
    EXPECT_EQ(window.invalidated.size(), 1u);
    set(*c, "blur", value(true));
    EXPECT_EQ(window.invalidated.size(), 2u);

    // While the tint index gives layer 1 an override, its own tint changes draw nothing new.
    c->set_tint_color(rgba8{0xFF0000FF});
    c->set_tint_index(1);
    window.clear_records();
    set(*c, "layer1.tint", value(value::array{value(0), value(255), value(0)}));
    EXPECT_TRUE(window.invalidated.empty());
    set(*c, "tint_index", value(-1));
    EXPECT_EQ(window.invalidated.size(), 1u);
    EXPECT_EQ(c->layer(1).drawn_color().value, 0xFF00FF00u);
    set(*c, "layer1.tint", value(value::array{value(0), value(0), value(255)}));
    EXPECT_EQ(window.invalidated.size(), 2u);
}

TEST(themed_control, the_pointer_sets_and_clears_hover) {
    SP<themed_control> c(new themed_control);
    EXPECT_TRUE(c->mouse_enter());
    EXPECT_EQ(c->attributes(), theme_attribute::hover);
    EXPECT_TRUE(c->mouse_exit());
    EXPECT_EQ(c->attributes(), 0u);
}

// Hover fades a layer in through the theme: the animated value reaches the compound property of the
// layer, and leaving while it runs turns it round from where it stands.
TEST(themed_control, hover_animates_a_layer_through_the_theme) {
    manual_tick_clock clock(5000);
    set_animation_clock(&clock);
    SP<fake_theme> theme(new fake_theme);
    theme->add("themed_control").animate("layer0.opacity", value(0.0), 4);
    theme->add("themed_control", theme_attribute::hover).animate("layer0.opacity", value(1.0), 4);
    fake_window window;
    SP<probe_control> root(new probe_control);
    root->set_theme(theme.get());
    window.set_root_control(root.get());
    SP<themed_control> c(new themed_control);
    root->add_child(c.get());
    EXPECT_TRUE(c->animations().empty());

    c->mouse_enter();
    clock.advance(125);
    c->advance_animations(animation_time());
    EXPECT_FLOAT_EQ(c->layer(0).opacity(), 0.5f);
    c->mouse_exit();
    clock.advance(100);
    c->advance_animations(animation_time());
    EXPECT_FLOAT_EQ(c->layer(0).opacity(), 0.1f);
    clock.advance(100);
    EXPECT_FALSE(c->advance_animations(animation_time()));
    EXPECT_EQ(c->layer(0).opacity(), 0.0f);

    // A class change stops the layer's fade and puts the layer back to its default. (The window
    // forgot the control when its last advance answered false.)
    window.animated.clear();
    c->mouse_enter();
    clock.advance(125);
    c->advance_animations(animation_time());
    ASSERT_NE(c->find_animation("layer0.opacity"), nullptr);
    c->set_class("other_control");
    EXPECT_EQ(c->find_animation("layer0.opacity"), nullptr);
    EXPECT_EQ(c->layer(0).opacity(), 0.0f);
    EXPECT_TRUE(window.animated.empty());
    set_animation_clock(nullptr);
}
