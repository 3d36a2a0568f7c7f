// Remembered choices and the quick panel's size: the ring's order and capacity, the saved form,
// measured against estimated list widths, and the panel width's bounds.
#include "ui/widgets/filter/quick_panel_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/json/json_reader.h"
#include "core/memory/memory_arena.h"
#include "platform/pixel_snap.h"
#include "ui/widgets/filter/filter_label_control.h"
#include "ui/widgets/support/widget_test_support.h"

namespace {

// Reads the list by index, where 0 is the newest entry, so the pairs come out newest first.
std::vector<std::pair<std::string, std::string>> pairs_of(const recent_entry_list& list) {
    std::vector<std::pair<std::string, std::string>> out;
    for (uint64_t i = 0; i < list.size(); ++i)
        out.push_back(list.at(i));
    return out;
}

// Each case fills a fresh list in the order given and compares all of it, so both a lost entry and
// a wrong order show.
TEST(recent_entry_list_test, keys_stay_unique_and_a_full_ring_drops_its_oldest) {
    using pairs = std::vector<std::pair<std::string, std::string>>;
    // Entries are added from left to right and expected newest first. In the back-half case the
    // list stands at d, c, b, a when "b" comes again: the old pair is taken out, the new one goes
    // to the front, and d, c and a keep their order. In the last case the list is full, but the
    // repeated key frees its own place, so nothing else is dropped.
    const struct {
        const char* name;
        uint64_t capacity;
        pairs added;
        pairs expected;
    } cases[] = {
        {"repeated key", 8, {{"k", "x"}, {"k", "y"}}, {{"k", "y"}}},
        {"repeated key in the back half",
         8,
         {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}, {"b", "5"}},
         {{"b", "5"}, {"d", "4"}, {"c", "3"}, {"a", "1"}}},
        {"repeated key in the front half",
         8,
         {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}, {"c", "5"}},
         {{"c", "5"}, {"d", "4"}, {"b", "2"}, {"a", "1"}}},
        {"full", 3, {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}}, {{"d", "4"}, {"c", "3"}, {"b", "2"}}},
        {"full and repeated",
         3,
         {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"a", "4"}},
         {{"a", "4"}, {"c", "3"}, {"b", "2"}}},
    };
    for (const auto& c : cases) {
        recent_entry_list list(c.capacity);
        for (const auto& [k, v] : c.added)
            recent_entry_list_add(list, k, v);
        EXPECT_EQ(pairs_of(list), c.expected) << c.name;
    }

    // Many times round the ring: the newest 128 of 129 (and then of 1,000) stay.
    recent_entry_list ring(128);
    for (int i = 0; i < 1000; ++i) {
        recent_entry_list_add(ring, "key" + std::to_string(i), std::to_string(i));
        // This is the 129th addition to a ring of 128, so just "key0" has gone and "key1" is the
        // oldest.
        if (i == 128) {
            ASSERT_EQ(ring.size(), 128u);
            EXPECT_EQ(ring.at(0).first, "key128");
            EXPECT_EQ(ring.at(127).first, "key1");
        }
    }
    EXPECT_EQ(ring.at(0).first, "key999");
    // The oldest of the last 128 keys is 999 - 127 = 872.
    EXPECT_EQ(ring.at(127).first, "key872");
}

// The choices are added as a, b, c and must be saved as c, b, a.
TEST(recent_entry_list_test, saved_state_lists_the_choices_newest_first) {
    filter_window_state state;
    recent_entry_list_add(state.recent, "a", "x");
    recent_entry_list_add(state.recent, "b", "y");
    recent_entry_list_add(state.recent, "c", "z");
    state.width = 640.5;
    state.height = 300;
    state.last_filter = "src";
    // The expected text is parsed too, so values are compared and not the layout of the JSON.
    const json_parse_result expected = parse_json(substring(
        R"({"width": 640.5, "height": 300.0, "last_filter": "src", "selected_items": [["c", "z"], ["b", "y"], ["a", "x"]]})"));
    EXPECT_TRUE(save_filter_window_state(state).equals(expected.document));
}

using quick_panel_size_test = widget_font_test;

// Both sides of the threshold are tested with lists that differ in length by one entry.
TEST_F(quick_panel_size_test, lists_from_101_entries_on_are_estimated_from_byte_lengths) {
    memory_arena arena(4096, 65536);
    const SP<fake_theme> theme(new fake_theme);
    const auto entries_of = [&](size_t count, const std::string& longest) {
        std::vector<filter_entry> entries;
        for (size_t i = 0; i < count; ++i) {
            filter_entry e;
            // The long text sits at index 50 for 100 and for 101 entries, so looking only at the
            // first or last entry would miss it.
            make_filter_entry(e, i == count / 2 ? longest : "ii", arena, true);
            entries.push_back(e);
        }
        return entries;
    };
    // Measures a single text with a real label, which gives the expected widths in the font in use
    // instead of as fixed numbers.
    const SP<filter_label_control> probe(new filter_label_control(true, false));
    const auto width_of = [&](const std::string& text) {
        probe->set_text(text);
        return probe->measure({0, 0}).preferred.x;
    };
    // A hundred entries are measured text by text: "WWWW" is much wider than four "n".
    EXPECT_EQ(measure_filter_list_width(entries_of(100, "WWWW"), theme.get(), false, "row", "label"),
              width_of("WWWW"));
    // From 101 on only the bytes before a tab count, times the width of "n".
    EXPECT_EQ(measure_filter_list_width(entries_of(101, "WWWW\tlong annotation"), theme.get(), false, "row",
                                        "label"),
              4 * width_of("n"));
}

// The arguments are the room, the width of the content, the margins and an extra width.
TEST(quick_panel_width_test, a_panel_is_at_least_600_wide_and_at_most_four_fifths_of_the_room) {
    const rect margins{10, 0, 12, 0};
    // The upper bound wins over the lower one: at UI scale 1 the result is 600, at 1.5 the scaled
    // minimum of 900 would be cut to 800.
    EXPECT_EQ(quick_panel_width(1000, 50, margins, 0), std::min(800.0, ui_scaled(600)));
    EXPECT_EQ(quick_panel_width(1000, 5000, margins, 0), 800);
    // Four fifths of 1001 is 800.8, which is rounded down to a whole width.
    EXPECT_EQ(quick_panel_width(1001, 5000, margins, 0), 800);
    // At scale 1 the sum is 8 + 10 + 12 + 20 + 650 = 700, between the bounds of 600 and 1,600, so
    // it is used as it is.
    EXPECT_EQ(quick_panel_width(2000, 650, margins, 20), ui_scaled(8) + 10 + 12 + 20 + 650);
}

} // namespace
