// A quick panel on a headless window: a table over a filter source of 50,000 paths, typed into a
// character at a time. The top rows after every keystroke equal a plain serial ranking, and the
// highlighted rows match their reviewed image (set CORVANE_UPDATE_GOLDEN=1 to rewrite it after a
// deliberate change, and look at it first).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/support/json_test_values.h"
#include "render/support/golden_image.h"
#include "ui/controls/match/filter_query.h"
#include "ui/controls/theme/theme_attributes.h"
#include "ui/widgets/filter/filter_source.h"
#include "ui/widgets/scroll/scroll_area_control.h"
#include "ui/widgets/support/widget_test_support.h"
#include "ui/widgets/table/table_control.h"
#include "ui/window/support/window_test_support.h"

namespace {

using test_support::rgba;

// Repository-like paths from a fixed recipe: every combination of the parts, numbered apart.
std::vector<std::string> make_paths(size_t count) {
    // The four part tables give 5 x 8 x 8 x 4 = 1,280 combinations, which the loop reads off k as
    // the digits of one mixed-radix number.
    static const char* const tops[] = {"src", "lib", "tests", "docs", "tools"};
    static const char* const middles[] = {"main", "core", "ui", "map", "store", "net", "util", "mark"};
    static const char* const names[] = {"Main",  "parser", "window", "manager",
                                        "table", "mask",   "index",  "cache"};
    static const char* const extensions[] = {".cpp", ".h", ".md", ".txt"};
    std::vector<std::string> paths;
    for (size_t i = 0; paths.size() < count; ++i) {
        // The multiplier shares no factor with 1,280, so any 1,280 consecutive values of i visit
        // each combination once, in scattered order. 997 shares none either, so a path could
        // repeat only after 1,280 x 997 steps and the 50,000 are distinct. For i = 1, k is
        // 2654435761 and the digits 1, 0, 6 and 3 give "lib/main/index1.txt".
        const size_t k = i * 2654435761u;
        paths.push_back(std::string(tops[k % 5]) + "/" + middles[(k / 5) % 8] + "/" + names[(k / 40) % 8] +
                        std::to_string(i % 997) + extensions[(k / 320) % 4]);
    }
    return paths;
}

// The ranking a plain loop gives: every entry scored on this thread, sorted stably by score.
std::vector<int32_t> reference_rows(const std::vector<filter_entry>& entries, const std::string& text,
                                    size_t count) {
    // The last flag depends on the size of the list: it is false for the 50,000 entries here and
    // turns true at 9,999 or fewer.
    const filter_query query = parse_filter_query(text, true, entries.size() <= 9999);
    std::vector<std::pair<int32_t, int32_t>> scored;
    for (size_t i = 0; i < entries.size(); ++i) {
        const int32_t score = query.score_entry(entries[i], 0);
        if (score != no_match)
            scored.emplace_back(score, int32_t(i));
    }
    // A lower score ranks higher. The pairs were added in index order, so the stable sort leaves
    // equal scores in that order and the ranking is fully determined.
    std::stable_sort(scored.begin(), scored.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<int32_t> rows;
    // The limit is clipped because a query may match fewer than count entries, or none.
    for (size_t i = 0; i < std::min(count, scored.size()); ++i)
        rows.push_back(scored[i].second);
    return rows;
}

// The pixels depend on the font, so the test faces are chosen once, before any test of the suite
// opens a window.
class quick_panel_golden_test : public window_test {
protected:
    static void SetUpTestSuite() { test_support::use_test_fonts(); }
};

// One source takes all the keystrokes in turn, so each ranking follows from the state the previous
// one left. The drawing is checked only after the rankings agree.
TEST_F(quick_panel_golden_test, typed_text_ranks_50000_paths_and_highlights_the_matches) {
    const std::vector<std::string> paths = make_paths(50000);
    memory_arena arena(1 << 16, 1 << 20);
    std::vector<filter_entry> entries;
    for (const std::string& path : paths) {
        filter_entry e;
        make_filter_entry(e, path, arena, true);
        entries.push_back(e);
    }
    // Copied before the move below hands entries to the source, so the reference ranking scores
    // the same entries in the same order.
    const std::vector<filter_entry> reference_entries = entries;
    const SP<filter_source> source(new filter_source(std::move(entries), std::move(arena), "quick_panel", 0));

    // Plain, matched, selected and selected matched text get clearly different colours, so a wrong
    // highlight changes the image.
    const SP<fake_theme> theme(new fake_theme);
    theme->add("scroll_area_control")
        .set("layer0.tint", rgba(250, 250, 246))
        .set("layer0.opacity", value(1.0));
    theme->add("quick_panel_label").set("fg", rgba(30, 30, 36)).set("match_fg", rgba(20, 90, 200));
    theme->add("table_row", theme_attribute::selected)
        .set("layer0.tint", rgba(60, 90, 150))
        .set("layer0.opacity", value(1.0));
    // The parent condition limits these colours to labels inside a selected row; the rule above
    // covers the others.
    theme->add("quick_panel_label")
        .parent("table_row", theme_attribute::selected)
        .set("fg", rgba(250, 250, 250))
        .set("selected_fg", rgba(250, 250, 250))
        .set("selected_match_fg", rgba(255, 220, 90));
    theme->add("quick_panel_path_label")
        .set("fg", rgba(110, 110, 120))
        .set("match_fg", rgba(200, 80, 20))
        .set("selected_fg", rgba(210, 220, 240))
        .set("selected_match_fg", rgba(255, 220, 90))
        .set("font.size", value(9));

    const SP<table_control> table(new table_control(source, "table_control", "table_row"));
    const SP<scroll_area_control> area(new scroll_area_control(table.get(), table.get()));
    // Without bars the image holds only the rows and their background.
    area->show_bars = false;
    area->set_theme(theme.get());
    // The sequence narrows letter by letter, takes one letter back ("src/ma" to "src/m"), jumps to
    // text that does not extend the last one, and ends with a name no path matches. Going back
    // must bring rows in again that the longer text had dropped.
    const char* const keystrokes[] = {"s",      "sr",    "src",   "src/",     "src/m",
                                      "src/ma", "src/m", "srcmk", "notes.pdf"};
    for (const char* text : keystrokes) {
        SCOPED_TRACE(text);
        source->refine_filter(text);
        const std::vector<int32_t> expected = reference_rows(reference_entries, text, 20);
        // Compared first and with ASSERT, because the loop below asks the source for as many rows
        // as the reference has.
        ASSERT_EQ(size_t(std::min<int32_t>(source->row_count(), 20)), expected.size());
        for (size_t row = 0; row < expected.size(); ++row)
            ASSERT_EQ(source->ranked(int32_t(row)).entry, expected[row]) << "row " << row;
    }
    // Still the state after "notes.pdf", the last keystroke, so its place after the loop matters.
    EXPECT_EQ(source->row_count(), 0);

    // With row 1 selected, the image shows both the selected and the ordinary colours of row and
    // label.
    source->refine_filter("mai");
    source->select(1, false);
    // Shown only now, so that the first frame paints the last ranking.
    constexpr int width = 320, height = 170;
    window_impl* w = open(area.get(), width, height);
    ASSERT_NE(w, nullptr);
    int drawn_width = 0, drawn_height = 0;
    // The buffer's size is checked before the comparison, which takes the pixels as width x
    // height.
    std::vector<uint32_t> pixels = px_headless_pixels(w->native_window(), &drawn_width, &drawn_height);
    ASSERT_EQ(drawn_width, width);
    ASSERT_EQ(drawn_height, height);
    test_support::check_against_golden("quick_panel_rows", pixels, width, height);
}

} // namespace
