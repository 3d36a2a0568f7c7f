// The commit metadata block's placement of header, menu button, message and footer, its height,
// its focus ring, and the builder's reconciliation of the four slots.
#include "corvane/views/commit/commit_metadata_container.h"

#include <gtest/gtest.h>

#include <string>

#include "ui/controls/support/sized_control.h"
#include "ui/controls/support/ui_scale_guard.h"
#include "ui/widgets/support/widget_test_support.h"

namespace {

// Makes a fixed-size leaf, and updates one in place to its sizes.
class sized_builder : public control_builder {
public:
    sized_builder(vec2 minimum, vec2 preferred) : minimum_(minimum), preferred_(preferred) {}
    // The unchecked cast relies on accepts() having approved the control. Writing the sizes into
    // the existing object keeps its address, which the slot update test compares.
    void update(control& existing) override {
        auto& s = static_cast<sized_control&>(existing);
        s.sizes.minimum = minimum_;
        s.sizes.preferred = preferred_;
    }

protected:
    SP<control> make() override { return SP<control>(new sized_control(minimum_, preferred_)); }
    // Refuses other types and null alike, since dynamic_cast gives null for both.
    bool accepts(control* existing) override { return dynamic_cast<sized_control*>(existing) != nullptr; }

private:
    vec2 minimum_;
    vec2 preferred_;
};

// Minimum and preferred are the same, so a child reports one size whichever of them the layout
// asks for.
std::unique_ptr<control_builder> sized(vec2 size) {
    return std::make_unique<sized_builder>(size, size);
}

// Writes x0, y0, x1, y1 as whole numbers so that a failure prints readable rectangles. Fractions
// are dropped: 20.5 compares equal to 20.
std::string text(const rect& r) {
    return "(" + std::to_string(int(r.x0)) + "," + std::to_string(int(r.y0)) + "," +
           std::to_string(int(r.x1)) + "," + std::to_string(int(r.y1)) + ")";
}

// An empty slot becomes "none", so a missing child can be expected in the same column as a
// rectangle.
std::string text_of(control* c) {
    return c ? text(c->bounds()) : "none";
}

TEST(commit_metadata_container, places_its_four_children) {
    // Fixes the scale at 1, because the table's gaps of 4 are unscaled values.
    ui_scale_guard scale(1);
    // In the first case the header ends at 200 - 16 - 4 = 180, leaving a gap of 4 before the
    // button. The message starts at 20 + 4 + 4 = 28, below the header, the gap and its own top
    // margin. It ends at 58, and its bottom margin and another gap put the footer at 66, from
    // where it fills the block down to 150.
    struct placement_case {
        const char* name;
        bool header, button, message, footer;
        // Both margins are read as left, top, right, bottom. In the last case the message starts
        // at 2 + 8 = 10 and ends at 200 - 5 - 8 = 187.
        rect content_margin;
        rect message_margin;
        std::string header_at, button_at, message_at, footer_at;
        // The preferred height, in which the footer counts with its own 10 and not with the space
        // it is stretched over. The first case gives 76 although the block is 150 high.
        double height;
    };
    // A 200 x 150 block; header 20 high, button 16 x 12, message 30 high, footer 10 high.
    const placement_case cases[] = {
        {"all four",
         true,
         true,
         true,
         true,
         {0, 0, 0, 0},
         {0, 4, 0, 4},
         "(0,0,180,20)",
         "(184,0,200,12)",
         "(0,28,200,58)",
         "(0,66,200,150)",
         20 + 4 + 30 + 4 + 4 + 10 + 4},
        {"no button: the header spans the width",
         true,
         false,
         true,
         true,
         {0, 0, 0, 0},
         {0, 4, 0, 4},
         "(0,0,200,20)",
         "none",
         "(0,28,200,58)",
         "(0,66,200,150)",
         76},
        {"no message: the footer follows the header",
         true,
         true,
         false,
         true,
         {0, 0, 0, 0},
         {0, 4, 0, 4},
         "(0,0,180,20)",
         "(184,0,200,12)",
         "none",
         "(0,24,200,150)",
         20 + 10 + 4},
        {"a taller button sets the top",
         false,
         true,
         true,
         false,
         {0, 0, 0, 0},
         {0, 4, 0, 4},
         "none",
         "(184,0,200,12)",
         "(0,20,200,50)",
         "none",
         12 + 4 + 4 + 4 + 30},
        {"message margins and content margins",
         true,
         false,
         true,
         true,
         {2, 3, 5, 7},
         {8, 8, 8, 8},
         "(2,3,195,23)",
         "none",
         "(10,35,187,65)",
         "(2,77,195,143)",
         3 + 20 + 8 + 8 + 4 + 30 + 10 + 4 + 7},
    };
    for (const placement_case& c : cases) {
        // A slot whose builder is left unset must come out empty, which is how the table's false
        // flags are tested.
        commit_metadata_container_builder b;
        if (c.header)
            b.header_builder = sized({50, 20});
        if (c.button)
            b.menu_button_builder = sized({16, 12});
        if (c.message)
            b.message_builder = sized({80, 30});
        if (c.footer)
            b.footer_builder = sized({60, 10});
        SP<control> made = b.create();
        auto& block = static_cast<commit_metadata_container_control&>(*made);
        block.set_content_margin(c.content_margin);
        block.set_message_content_margin(c.message_margin);
        // Measured before bounds are set, so the height comes from the children and margins and
        // not from an earlier layout.
        EXPECT_EQ(block.measure({200, 150}).preferred.y, c.height) << c.name;
        block.set_bounds({0, 0, 200, 150});
        block.update_layout();
        EXPECT_EQ(text_of(block.header()), c.header_at) << c.name;
        EXPECT_EQ(text_of(block.menu_button()), c.button_at) << c.name;
        EXPECT_EQ(text_of(block.message()), c.message_at) << c.name;
        EXPECT_EQ(text_of(block.footer()), c.footer_at) << c.name;
        if (c.message) {
            // The ring reaches out from the message by the content margin at the left, right and
            // bottom, but by the gap of 4 at the top. In the last case the message at
            // (10,35,187,65) gives a ring of (8,31,192,72).
            const rect& mb = block.message()->bounds();
            const rect& m = block.content_margin();
            EXPECT_EQ(text(block.focus_highlight_rect()),
                      text({mb.x0 - m.x0, mb.y0 - 4, mb.x1 + m.x1, mb.y1 + m.y1}))
                << c.name;
            EXPECT_EQ(block.focused_child(), block.message()) << c.name;
        } else {
            EXPECT_EQ(text(block.focus_highlight_rect()), "(0,0,0,0)") << c.name;
        }
    }
}

TEST(commit_metadata_container, updates_slots_in_place_and_empties_missing_ones) {
    ui_scale_guard scale(1);
    commit_metadata_container_builder first;
    first.header_builder = sized({50, 20});
    first.footer_builder = sized({60, 10});
    SP<control> made = first.create();
    auto& block = static_cast<commit_metadata_container_control&>(*made);
    // Kept to tell a header updated in place from one made anew, which would have another address.
    control* header = block.header();

    // Differs from the first builder in three slots: the header gets a new height, the message is
    // added and the footer is left out.
    commit_metadata_container_builder second;
    second.header_builder = sized({50, 40});
    second.message_builder = sized({80, 30});
    ASSERT_TRUE(second.can_update(&block));
    second.update(block);
    EXPECT_EQ(block.header(), header);
    // Measured because no layout has run since the update; 20 here would mean the header was kept
    // without receiving its new sizes.
    EXPECT_EQ(block.header()->measure({0, 0}).preferred.y, 40);
    EXPECT_NE(block.message(), nullptr);
    EXPECT_EQ(block.footer(), nullptr);
    // The header is a sized_control and not a metadata container, so the builder has to refuse it.
    EXPECT_FALSE(second.can_update(header));

    // Theme values are scaled.
    ui_scale_guard twice(2);
    set_property(block, "spacing", value(value::array{value(3), value(5)}));
    EXPECT_EQ(block.spacing(), (vec2{6, 10}));
}

} // namespace
