// The page's image diff table: default answers, the page-wide style and its override, and records
// that survive the table's rebuilds.
#include "corvane/browse/model/image_diff_table.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The tests drive a table through default styles, toggles and sets, then read it back with lookup.
// A record contributes just its two numbers; the style belongs to the table, so a set for one path
// changes the answer for the others too. The default style is in force until a toggle, or a set
// with a different style, overrides it, and clearing the records does not undo that.
TEST(image_diff_table, unknown_paths_answer_the_default_record_with_the_style_in_force) {
    image_diff_table table;
    EXPECT_EQ(table.lookup("a.png"), (image_diff_lookup{image_diff_side_by_side, 0, 0}));
    table.set_default_style(image_diff_onion_skin);
    EXPECT_EQ(table.lookup("a.png"), (image_diff_lookup{image_diff_onion_skin, 0, 0}));
    table.set("b.png", image_diff_onion_skin, {40, 7});
    EXPECT_EQ(table.lookup("b.png"), (image_diff_lookup{image_diff_onion_skin, 40, 7}));
    EXPECT_EQ(table.lookup("a.png"), (image_diff_lookup{image_diff_onion_skin, 0, 0}));
    EXPECT_FALSE(table.overridden()) << "the setting's own style overrides nothing";
}

TEST(image_diff_table, style_changes_follow_the_user_once_overridden) {
    struct step {
        const char* what;
        image_diff_mode default_style; // applied before the action
        char action;                   // 't' toggle, 's' set with `style`
        image_diff_mode style;
        image_diff_mode effective;
        bool overridden;
    };
    // The rows run in order on one table, each starting from the style the row before left. In the
    // third, the default becomes onion skin while side by side is in force: the toggle must give
    // onion skin, whereas toggling from the new default would have given side by side.
    const step steps[] = {
        {"toggle from the setting", image_diff_side_by_side, 't', image_diff_side_by_side,
         image_diff_onion_skin, true},
        {"toggle back", image_diff_side_by_side, 't', image_diff_side_by_side, image_diff_side_by_side, true},
        {"a new setting no longer applies", image_diff_onion_skin, 't', image_diff_side_by_side,
         image_diff_onion_skin, true},
        {"setting the default style keeps the override", image_diff_onion_skin, 's', image_diff_onion_skin,
         image_diff_onion_skin, true},
        {"the user's other style", image_diff_onion_skin, 's', image_diff_side_by_side,
         image_diff_side_by_side, true},
    };
    image_diff_table table;
    for (const step& s : steps) {
        table.set_default_style(s.default_style);
        if (s.action == 't')
            table.toggle_style();
        else
            table.set("x.png", s.style, {1, 2});
        EXPECT_EQ(table.effective_style(), s.effective) << s.what;
        // y.png is never set, so its style can come from nowhere but the table.
        EXPECT_EQ(table.lookup("y.png").style, s.effective) << s.what;
        EXPECT_EQ(table.overridden(), s.overridden) << s.what;
    }
}

TEST(image_diff_table, set_after_a_toggle_with_the_default_style_makes_it_current_and_stays_overridden) {
    image_diff_table table;
    table.toggle_style();
    ASSERT_EQ(table.effective_style(), image_diff_onion_skin);
    // Side by side is also the default here. The set must make it current without dropping the
    // override, though a set with the default style on a fresh table would not create one.
    table.set("a.png", image_diff_side_by_side, {3, 4});
    EXPECT_TRUE(table.overridden());
    EXPECT_EQ(table.current_style(), image_diff_side_by_side);
    EXPECT_EQ(table.lookup("a.png"), (image_diff_lookup{image_diff_side_by_side, 3, 4}));
}

TEST(image_diff_table, records_survive_growth_overwrites_and_clearing_keeps_the_style) {
    image_diff_table table;
    // The numbers differ for each path (7 and 7000 for the eighth), so a record that lands under
    // the wrong path when the table grows is caught by the lookups.
    for (int i = 0; i < 300; ++i)
        table.set("img/" + std::to_string(i) + ".png", image_diff_side_by_side, {i, int64_t(i) * 1000});
    // Overwrites a record, so the count stays at 300, and switches the page's style: the lookups
    // below expect onion skin even for records set side by side.
    table.set("img/7.png", image_diff_onion_skin, {70, 71});
    EXPECT_EQ(table.record_count(), 300u);
    for (int i = 0; i < 300; ++i) {
        const image_diff_lookup found = table.lookup("img/" + std::to_string(i) + ".png");
        const image_diff_lookup expected =
            i == 7 ? image_diff_lookup{image_diff_onion_skin, 70, 71}
                   : image_diff_lookup{image_diff_onion_skin, i, int64_t(i) * 1000};
        ASSERT_EQ(found, expected) << i;
    }
    table.clear_records();
    EXPECT_EQ(table.lookup("img/7.png"), (image_diff_lookup{image_diff_onion_skin, 0, 0}));
    EXPECT_TRUE(table.overridden());
}

} // namespace
