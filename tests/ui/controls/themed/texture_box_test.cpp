// Texture boxes drawn into the recording context: stretched, nine cells or eight, margins that do
// not fit, opacity and tint in the paint's alpha, the tint override, and the texture references
// the box holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pixel_snap.h"
#include "render/support/recording_render_context.h"
#include "render/texture/texture_cache.h"
#include "ui/controls/registry/control_class_info.h"
#include "ui/controls/support/ui_scale_guard.h"
#include "ui/controls/themed/texture_box.h"

using test_support::recorded_call;
using test_support::recording_render_context;

namespace {

// A 30 × 20 texture made in memory; released when the test ends.
struct sample_texture {
    uint32_t id;
    // The pixel vector is gone once the constructor returns; from then on the test works with the
    // id alone.
    sample_texture() {
        std::vector<uint32_t> pixels(30 * 20, 0xFF336699u);
        id = px_create_texture(30, 20, 30, true, pixels.data());
    }
    ~sample_texture() { px_release_texture(id); }
    // The sample's own reference is part of the count, so 1 means that no box holds the texture.
    // The id must still be in the cache, as the result of find is used unchecked.
    uint64_t references() const { return global_texture_cache().find(id)->reference_count; }
};

// Flattens the recording into one list of strings: a rectangle becomes its arguments, any other
// call its name. One comparison then covers the order of the calls, the batch marks and the
// geometry.
std::vector<std::string> drawn(const recording_render_context& context) {
    std::vector<std::string> out;
    for (const recorded_call& c : context.calls()) {
        if (c.operation == "draw_rect")
            out.push_back(c.arguments);
        else
            out.push_back(c.operation);
    }
    return out;
}

// Goes through the registered property, so the conversion from a loose value is tested too, which
// the typed setters skip. The name must exist, because the result of find_property is not checked.
void set(texture_box& box, const char* name, const value& v) {
    find_property(texture_box::class_record(), name)->set_value(box, v);
}

} // namespace

TEST(texture_box, properties_come_in_their_order_with_their_defaults) {
    const char* names[] = {"texture", "tint", "opacity", "draw_center", "inner_margin", "repeat"};
    texture_box box;
    for (uint32_t i = 0; i < 6; ++i) {
        const property* p = find_property(texture_box::class_record(), names[i]);
        ASSERT_NE(p, nullptr) << names[i];
        // The index follows the order of the names above, so moving a registration changes it.
        EXPECT_EQ(p->index, i) << names[i];
        EXPECT_TRUE(p->is_default(box)) << names[i];
    }
    EXPECT_EQ(texture_box::class_record().parent(), nullptr);
    // Only booleans set the flags: an integer 0 leaves draw_center on.
    set(box, "draw_center", value(0));
    EXPECT_TRUE(box.draw_center());
    set(box, "draw_center", value(false));
    EXPECT_FALSE(box.draw_center());
    set(box, "tint", value(value::array{value(255), value(0), value(0)}));
    // Red sits in the lowest byte and alpha in the highest. The array has three numbers, and alpha
    // becomes 255.
    EXPECT_EQ(box.tint().value, 0xFF0000FFu);
    set(box, "tint", value("red"));
    EXPECT_EQ(box.tint().value, 0xFF0000FFu);
    set(box, "inner_margin", value(value::array{value(1), value(2)}));
    // Two numbers are spread over four sides: the first goes to left and right, the second to top
    // and bottom.
    EXPECT_EQ(box.inner_margin(), (rect{1, 2, 1, 2}));
    set(box, "opacity", value(1));
    EXPECT_EQ(box.opacity(), 1.0f);
}

// With no margins there is a single rectangle and no batch around it. The source is the full 30 ×
// 20 texture, whatever the size of the target.
TEST(texture_box, without_margins_draws_the_whole_texture_once) {
    sample_texture texture;
    texture_box box;
    box.set_texture(texture.id);
    box.set_opacity(1);
    recording_render_context context;
    box.draw(context, {10, 10, 70, 50});
    const std::string id = std::to_string(texture.id);
    EXPECT_EQ(drawn(context), (std::vector<std::string>{"(10,10,70,50) color=ffffffff texture=" + id +
                                                        " source=(0,0)-(30,20)"}));

    // Without clearing, the first drawing would still be in the list compared below.
    context.clear();
    box.set_repeat(true);
    box.draw(context, {0, 0, 60, 40});
    // Repeating only adds a mark to the call: the source stays the whole texture although the
    // target is twice as large each way.
    EXPECT_EQ(drawn(context), (std::vector<std::string>{"(0,0,60,40) color=ffffffff texture=" + id +
                                                        " repeat source=(0,0)-(30,20)"}));
}

TEST(texture_box, margins_cut_nine_cells_or_eight_without_the_centre) {
    sample_texture texture;
    texture_box box;
    box.set_texture(texture.id);
    box.set_opacity(1);
    box.set_inner_margin({4, 5, 6, 7});
    recording_render_context context;
    box.draw(context, {0, 0, 100, 50});
    const std::string t = " color=ffffffff texture=" + std::to_string(texture.id) + " source=";
    // Cells run left to right, then top to bottom. The margins are left 4, top 5, right 6 and
    // bottom 7. The source is therefore cut at x 4 and 30 - 6 = 24 and at y 5 and 20 - 7 = 13; the
    // target at x 4 and 100 - 6 = 94 and at y 5 and 50 - 7 = 43. Corners keep their size, edges
    // stretch one way and the centre both ways.
    const std::vector<std::string> nine{
        "begin_rect_batch",
        "(0,0,4,5)" + t + "(0,0)-(4,5)",
        "(4,0,94,5)" + t + "(4,0)-(24,5)",
        "(94,0,100,5)" + t + "(24,0)-(30,5)",
        "(0,5,4,43)" + t + "(0,5)-(4,13)",
        "(4,5,94,43)" + t + "(4,5)-(24,13)",
        "(94,5,100,43)" + t + "(24,5)-(30,13)",
        "(0,43,4,50)" + t + "(0,13)-(4,20)",
        "(4,43,94,50)" + t + "(4,13)-(24,20)",
        "(94,43,100,50)" + t + "(24,13)-(30,20)",
        "end_rect_batch",
    };
    EXPECT_EQ(drawn(context), nine);

    context.clear();
    box.set_draw_center(false);
    box.draw(context, {0, 0, 100, 50});
    std::vector<std::string> eight = nine;
    // Entry 0 is the start of the batch, so the centre, the fifth cell, is entry 5.
    eight.erase(eight.begin() + 5);
    EXPECT_EQ(drawn(context), eight);
}

// Margins are drawn UI-scaled, and the test for margins that do not fit uses them as drawn: at scale
// 2 the texture's 24 + 24 need 96 units.
TEST(texture_box, margins_that_do_not_fit_draw_nothing) {
    // One drawing of height 10 at the given UI scale; middle_cell is the expected target of the
    // centre cell and is read only when draws is true.
    struct row {
        double scale;
        double width;
        bool draws;
        const char* middle_cell;
    };
    const row rows[] = {
        {1, 40, false, ""},
        {1, 47, false, ""},
        {1, 48, true, "(24,0,24,10)"},
        {2, 48, false, ""},
        {2, 96, true, "(48,0,48,10)"},
        {1.5, 72, true, "(36,0,36,10)"},
        // The texture's own margins (48) would fit; the 72 drawn would not.
        {1.5, 60, false, ""},
    };
    sample_texture texture;
    for (const row& r : rows) {
        // The guard lives for one row, so the old scale is back before the next row, also after
        // the continue or a failed ASSERT.
        const ui_scale_guard guard(r.scale);
        texture_box box;
        box.set_texture(texture.id);
        box.set_opacity(1);
        box.set_inner_margin({24, 0, 24, 0});
        recording_render_context context;
        box.draw(context, {0, 0, r.width, 10});
        const std::vector<std::string> calls = drawn(context);
        SCOPED_TRACE("scale " + std::to_string(r.scale) + " width " + std::to_string(r.width));
        if (!r.draws) {
            // Not even the batch marks are recorded when the margins do not fit.
            EXPECT_TRUE(calls.empty());
            continue;
        }
        // Nine cells and the two batch marks. Cells of no size are still sent: top and bottom
        // margins are 0 here, so the first and last rows have no height.
        ASSERT_EQ(calls.size(), 11u);
        // The centre column has no width left; its source keeps the texture's unscaled edges.
        EXPECT_EQ(calls[5].substr(0, calls[5].find(' ')), r.middle_cell);
        // The right cut is 30 - 24 = 6, left of the left cut at 24, because 48 units of margin
        // exceed the 30 wide texture. The cuts are passed on as they are, not clamped or swapped.
        EXPECT_NE(calls[5].find("source=(24,0)-(6,20)"), std::string::npos) << calls[5];
    }
}

// The colour bytes pass through unchanged; only alpha is multiplied by opacity and factor, and the
// fraction is cut off.
TEST(texture_box, opacity_and_tint_make_the_paint_colour) {
    struct row {
        uint32_t tint;
        float opacity;
        float factor;
        const char* color;
    };
    // 255 × 0.7 is 178.5 and gives 178, which is b2; 255 × 0.5 × 0.5 is 63.75 and gives 63, which
    // is 3f. Opacity 2 ends at ff and -1 at 00, so alpha stays within one byte.
    const row rows[] = {
        {0xFFFFFFFF, 0.7f, 1, "b2ffffff"},
        {0x800000FF, 1, 1, "800000ff"},
        {0xFF00FF00, 0.5f, 0.5f, "3f00ff00"},
        {0xFFFFFFFF, 2, 1, "ffffffff"},
        {0xFFFFFFFF, -1, 1, "00ffffff"},
        // The opacities multiply first: 40 × (0.75 × 0.9) is 26.99999 in floats, so 26 (not 27).
        {0x28FFFFFF, 0.75f, 0.9f, "1affffff"},
    };
    for (const row& r : rows) {
        texture_box box;
        box.set_tint(rgba8{r.tint});
        box.set_opacity(r.opacity);
        recording_render_context context;
        box.draw(context, {0, 0, 10, 10}, r.factor);
        ASSERT_EQ(context.calls().size(), 1u);
        // A box without a texture still draws one rectangle in the paint colour, with texture 0
        // and an empty source.
        EXPECT_EQ(context.calls()[0].arguments,
                  std::string("(0,0,10,10) color=") + r.color + " texture=0 source=(0,0)-(0,0)")
            << r.tint << " " << r.opacity;
    }
}

// An override other than none hides later tint changes: they neither invalidate nor show.
TEST(texture_box, the_tint_override_hides_tint_changes_until_it_goes) {
    texture_box box;
    box.set_opacity(1);
    box.set_tint_override(0xFF0000FF);
    box.set_tint(rgba8{0xFF00FF00});
    // The override replaces the tint whole, alpha included, but the tint set beneath it is kept.
    EXPECT_EQ(box.drawn_color().value, 0xFF0000FFu);
    // Removing the override shows the tint that was set while it was hidden, without setting it
    // again.
    box.set_tint_override(no_tint_override);
    EXPECT_EQ(box.drawn_color().value, 0xFF00FF00u);
}

TEST(texture_box, holds_one_reference_to_its_texture) {
    sample_texture first, second;
    {
        // The box has a scope of its own, so its destructor runs while both samples still live and
        // can be counted.
        texture_box box;
        box.set_texture(first.id);
        // One reference from creating the texture and one from the box.
        EXPECT_EQ(first.references(), 2u);
        // Setting the same id again must leave the count as it is: one more reference would never
        // be released, and one fewer would free the texture too early.
        box.set_texture(first.id);
        EXPECT_EQ(first.references(), 2u);
        box.set_texture(second.id);
        // Changing the texture gives back the old reference and takes one on the new texture.
        EXPECT_EQ(first.references(), 1u);
        EXPECT_EQ(second.references(), 2u);
        set(box, "texture", value(double(second.id)));
        // The property takes the id as a number, and the same id again adds no reference by this
        // way either.
        EXPECT_EQ(second.references(), 2u);
    }
    EXPECT_EQ(second.references(), 1u);
    // Id 0 stands for no texture. Going from 0 to a texture and back must leave its count where it
    // began.
    texture_box empty;
    empty.set_texture(0);
    empty.set_texture(first.id);
    empty.set_texture(0);
    EXPECT_EQ(first.references(), 1u);
}
