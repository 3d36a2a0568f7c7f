// The tab strip layout's three modes against worked cases, and a seeded property run: shared
// widths fill the strip exactly and no slot runs backwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "ui/widgets/tabs/tab_strip_layout.h"

namespace {

// Stops at the first index without a slot, so it relies on slot answering nothing just past the
// last tab.
std::vector<double> slot_widths(tab_strip_layout& layout) {
    std::vector<double> out;
    for (size_t i = 0; layout.slot(i); ++i)
        out.push_back(layout.slot(i)->width);
    return out;
}

tab_strip_layout fit_layout(std::vector<int32_t> widths, double available, double overlap,
                            int32_t tab_width = 180, int32_t tab_min_width = 48) {
    tab_strip_layout layout;
    layout.set_widths(std::move(widths));
    layout.set_overlap(overlap);
    layout.set_tab_width(tab_width);
    layout.set_tab_min_width(tab_min_width);
    layout.set_available_width(available);
    return layout;
}

TEST(tab_strip_layout, fit_mode_shares_the_available_width) {
    struct fit_case {
        std::string name;
        std::vector<int32_t> widths;
        std::vector<int32_t> trims;
        double available;
        double overlap;
        std::vector<double> expected;
    };
    // n tabs overlap n - 1 times, so the widths should add up to available + (n - 1) * overlap:
    // 400 + 2 * 17 = 434 = 145 + 145 + 144. The minimum wins over that sum: 50 + 34 = 84 is less
    // than 3 * 48 = 144, and each tab stays at 48. The tab width limits growth only, so a natural
    // 300 is kept where there is room.
    const std::vector<fit_case> cases = {
        // target 434: up to the natural 100 each, then evenly towards 180 with the remainder first.
        {"grows_past_natural_evenly", {100, 100, 100}, {}, 400, 17, {145, 145, 144}},
        {"no_room_keeps_minimum", {100, 100, 100}, {}, 50, 17, {48, 48, 48}},
        {"room_to_spare_stops_at_tab_width", {100, 150}, {}, 2000, 0, {180, 180}},
        {"wide_natural_tab_keeps_its_width", {100, 300}, {}, 2000, 0, {180, 300}},
        // The median cap holds the wide tab back before both grow to the tab width.
        {"median_before_tab_width", {60, 60, 200}, {}, 260, 0, {60, 60, 140}},
        // A trimmable tab gives up its margins before its neighbour does.
        {"trims_shrink_first", {100, 100}, {20, 0}, 170, 0, {70, 100}},
        {"trims_ignored_unless_every_tab_has_one", {100, 100}, {20}, 170, 0, {85, 85}},
    };
    for (const fit_case& c : cases) {
        SCOPED_TRACE(c.name);
        tab_strip_layout layout = fit_layout(c.widths, c.available, c.overlap);
        layout.set_trims(c.trims);
        EXPECT_EQ(slot_widths(layout), c.expected);
        // Each tab starts one overlap before the end of the tab before it. In the first case the
        // tabs start at 0, 128 and 256, and the last ends at 256 + 144 = 400, the available width.
        double x = 0;
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_DOUBLE_EQ(layout.slot(i)->x, x);
            EXPECT_EQ(layout.slot(i)->order, int32_t(i));
            EXPECT_FALSE(layout.slot(i)->stacked);
            x += c.expected[i] - c.overlap;
        }
        EXPECT_FALSE(layout.slot(c.expected.size()));
    }
}

TEST(tab_strip_layout, spread_mode_grows_to_median_then_tab_width_never_beyond) {
    struct spread_case {
        double window;
        std::vector<double> expected;
    };
    // The natural widths add up to 240, so every window here has room and nothing piles up. From
    // 80 + 80 + 100 = 260, a window of 300 leaves 40 to share as 14, 13 and 13, the odd unit going
    // to the first tab.
    const std::vector<spread_case> cases = {
        {260, {80, 80, 100}},    // the median 80 first
        {300, {94, 93, 113}},    // then evenly towards the tab width
        {1000, {120, 120, 120}}, // never past it
    };
    for (const spread_case& c : cases) {
        SCOPED_TRACE(c.window);
        tab_strip_layout layout;
        layout.set_widths({60, 80, 100});
        layout.set_tab_width(120);
        layout.set_tab_min_width(48);
        layout.set_visible_range(50, 50 + c.window);
        EXPECT_EQ(slot_widths(layout), c.expected);
        EXPECT_DOUBLE_EQ(layout.slot(0)->x, 50);
        EXPECT_DOUBLE_EQ(layout.slot(1)->x, 50 + c.expected[0]);
    }
}

// The natural strip is count * 100 long; a window shorter than that makes tabs pile up, such as a
// strip of 500 in a window of 300.
tab_strip_layout stacked_layout(int count, double start, double end) {
    tab_strip_layout layout;
    layout.set_widths(std::vector<int32_t>(size_t(count), 100));
    layout.set_tab_width(180);
    layout.set_tab_min_width(48);
    layout.set_visible_range(start, end);
    return layout;
}

TEST(tab_strip_layout, stack_mode_at_the_far_left_piles_on_the_right_only) {
    tab_strip_layout layout = stacked_layout(5, 0, 300);
    // Tab 2 would show less than a pile step past the edge, so it joins the pile of 2..4.
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_FALSE(layout.slot(i)->stacked) << i;
        EXPECT_DOUBLE_EQ(layout.slot(i)->x, 100.0 * double(i)) << i;
        EXPECT_DOUBLE_EQ(layout.slot(i)->width, 100) << i;
    }
    for (size_t i = 2; i < 5; ++i) {
        const tab_slot s = *layout.slot(i);
        EXPECT_TRUE(s.stacked) << i;
        EXPECT_TRUE(s.shown) << i;
        EXPECT_EQ(s.order, int32_t(i)) << i;
        EXPECT_NEAR(s.x + s.width, 300 - tab_pile_depth(2) + tab_pile_depth(int64_t(i) - 2), 1e-9) << i;
    }
    EXPECT_NEAR(layout.slot(4)->x + layout.slot(4)->width, 300, 1e-9);
}

TEST(tab_strip_layout, stack_mode_shows_six_of_a_deep_pile) {
    tab_strip_layout layout = stacked_layout(10, 0, 300);
    int shown = 0;
    for (size_t i = 2; i < 10; ++i) {
        const tab_slot s = *layout.slot(i);
        EXPECT_TRUE(s.stacked) << i;
        shown += s.shown ? 1 : 0;
        // The hidden ones sit at full depth, flush with the window's edge.
        if (!s.shown) {
            EXPECT_NEAR(s.x + s.width, 300, 1e-9) << i;
        }
    }
    EXPECT_EQ(shown, 6);
    EXPECT_TRUE(layout.slot(7)->shown);
    EXPECT_FALSE(layout.slot(8)->shown);
}

TEST(tab_strip_layout, stack_mode_scrolled_right_piles_on_the_left) {
    tab_strip_layout layout = stacked_layout(5, 200, 500);
    // Tabs 0..2 pile, tab 2 on top at the pile's depth, tab 0 at the window's edge.
    const std::vector<int32_t> orders = {6, 5, 4, 3, 4};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(layout.slot(i)->order, orders[i]) << i;
    EXPECT_DOUBLE_EQ(layout.slot(0)->x, 200);
    EXPECT_NEAR(layout.slot(2)->x, 200 + tab_pile_depth(2), 1e-9);
    EXPECT_TRUE(layout.slot(2)->stacked);
    EXPECT_FALSE(layout.slot(3)->stacked);
    EXPECT_DOUBLE_EQ(layout.slot(3)->x, 300);
    EXPECT_DOUBLE_EQ(layout.slot(4)->x + layout.slot(4)->width, 500);
}

TEST(tab_strip_layout, input_changes_clear_the_slots) {
    tab_strip_layout layout = fit_layout({100, 100, 100}, 400, 17);
    // Reading a slot here makes the layout work out its slots, so the next setter has a result to
    // clear: 145 - 17 = 128 now, 147 - 20 = 127 after.
    EXPECT_DOUBLE_EQ(layout.slot(1)->x, 128);
    layout.set_overlap(20);
    EXPECT_EQ(slot_widths(layout), (std::vector<double>{147, 147, 146}));
    EXPECT_DOUBLE_EQ(layout.slot(1)->x, 127);

    // Inside a scroll window the fit-mode inputs are stored but change nothing.
    layout.set_visible_range(0, 1000);
    const std::vector<double> spread = slot_widths(layout);
    // In fit mode this would press the tabs to their minimum: 100 + 2 * 20 = 140 is less than 3 *
    // 48 = 144.
    layout.set_available_width(100);
    layout.set_trims({40, 40, 40});
    EXPECT_EQ(slot_widths(layout), spread);
}

TEST(tab_strip_layout, natural_slots_lie_end_to_end) {
    tab_strip_layout layout = stacked_layout(3, 40, 120);
    layout.set_overlap(10);
    EXPECT_DOUBLE_EQ(layout.total_width(), 280);
    EXPECT_DOUBLE_EQ(layout.natural_slot(2).x, 180);
    EXPECT_DOUBLE_EQ(layout.natural_slot(2).width, 100);
    // One past the last tab comes back with no width and at 120, where the visible range ends, not
    // at the strip's end of 280.
    EXPECT_DOUBLE_EQ(layout.natural_slot(3).x, 120);
    EXPECT_DOUBLE_EQ(layout.natural_slot(3).width, 0);
    EXPECT_DOUBLE_EQ(tab_strip_layout().total_width(), 0);
}

uint32_t tab_strip_seed() {
    // Setting the variable to a printed seed repeats that run; text that does not begin with a
    // number gives seed 0, as strtoul returns 0 for it.
    if (const char* text = std::getenv("CORVANE_TAB_STRIP_SEED"))
        return uint32_t(std::strtoul(text, nullptr, 10));
    return std::random_device()();
}

TEST(tab_strip_layout, random_strips_fill_the_target_and_never_run_backwards) {
    const uint32_t seed = tab_strip_seed();
    std::cout << "CORVANE_TAB_STRIP_SEED=" << seed << "\n";
    // The generator's sequence is fixed by the standard, but the distribution's is not, so a seed
    // repeats a run only with the same standard library and the same order of draws.
    std::mt19937 rng(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int round = 0; round < 2000; ++round) {
        SCOPED_TRACE("seed " + std::to_string(seed) + " round " + std::to_string(round));
        const int n = pick(1, 14);
        std::vector<int32_t> widths;
        std::vector<int32_t> trims;
        for (int i = 0; i < n; ++i) {
            widths.push_back(pick(20, 260));
            trims.push_back(pick(0, 12));
        }
        const int32_t min_width = pick(20, 60);
        const int32_t tab_width = pick(min_width, 250);
        const double overlap = pick(0, 20);
        tab_strip_layout layout;
        layout.set_widths(widths);
        layout.set_tab_min_width(min_width);
        layout.set_tab_width(tab_width);
        layout.set_overlap(overlap);
        if (pick(0, 1))
            layout.set_trims(trims);

        // Between all tabs at the minimum and all at the tab width the sum can be met exactly;
        // outside that range the limits would win.
        const int64_t target = pick(n * min_width, n * tab_width);
        // Takes off the overlaps that fit mode adds back. The result stays positive: with the
        // largest overlap and the smallest minimum, both 20, n * 20 - (n - 1) * 20 = 20 is left.
        layout.set_available_width(double(target) - double(n - 1) * overlap);
        double sum = 0;
        for (int i = 0; i < n; ++i)
            sum += layout.slot(size_t(i))->width;
        EXPECT_DOUBLE_EQ(sum, double(target));

        const double start = pick(0, 3000) / 2.0;
        layout.set_visible_range(start, start + pick(1, 1200));
        for (int i = 0; i < n; ++i) {
            const tab_slot s = *layout.slot(size_t(i));
            if (s.shown) {
                EXPECT_GE(s.width, 0) << "tab " << i;
            }
        }
    }
}

} // namespace
