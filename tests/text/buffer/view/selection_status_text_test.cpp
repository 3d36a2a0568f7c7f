// The status text of a view's selection: caret line and column (virtual tab columns, compact and
// hidden forms), selection sizes, several regions with their sum, find results and snippet fields.
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/selection/region_keys.h"
#include "text/buffer/support/view_fixture.h"

#include <gtest/gtest.h>

namespace {

// Compares the whole status text of a selection with the wording expected. Each case gives a text,
// regions, settings and, if wanted, find results or snippet fields; the loop at the end writes
// them straight into a fresh view's selection and asks for the description once. A caret gives a
// place, a selection its size and several regions their number; find results take over from these,
// and a field is added at the end.
struct status_case {
    const char* name;
    std::u32string text;
    std::vector<text_region> selection;
    // Settings: (key, value) pairs.
    std::vector<std::pair<const char*, value>> settings;
    std::string expected;
    // Find results; none: no "find" entry.
    std::vector<text_region> found = {};
    // Kept apart from found, because an entry with no regions still gives "0 matches" where a
    // missing entry gives the usual text.
    bool has_find = false;
    // (current, count) of snippet fields; count 0: not in field mode.
    std::pair<uint32_t, size_t> fields = {0, 0};
};

std::vector<text_region> regions_of(std::initializer_list<std::pair<int64_t, int64_t>> pairs) {
    std::vector<text_region> out;
    for (auto [a, b] : pairs)
        out.push_back({a, b, -1.0});
    return out;
}

TEST(selection_status_text, describes_carets_selections_regions_finds_and_fields) {
    std::u32string thousand;
    std::vector<text_region> thousand_regions;
    // Each region covers one "1", so a sum would be possible; the expected text has none, which
    // pins down that so large a number of regions is not added up.
    for (int i = 0; i < 1000; ++i) {
        thousand += U"1 ";
        thousand_regions.push_back({2 * i, 2 * i + 1, -1.0});
    }
    const std::vector<text_region> five = regions_of({{0, 1}, {2, 3}, {4, 5}, {6, 7}, {8, 9}});
    // With tabs of 4, the tab in "\tab" fills columns 1 to 4, "a" and "b" take 5 and 6, and the
    // caret at 3 stands in column 7; the real column is 4. Newlines count as characters, and a
    // selection ending at the start of a line counts that line: {0, 6} is 3 lines and 6
    // characters.
    std::vector<status_case> cases = {
        {"virtual columns count a tab to its stop", U"\tab", regions_of({{3, 3}}), {}, "Line 1, Column 7"},
        {"character columns",
         U"\tab",
         regions_of({{3, 3}}),
         {{"selection_description_column_type", value("real")}},
         "Line 1, Column 4"},
        {"compact", U"\tab", regions_of({{3, 3}}), {{"show_line_column", value("compact")}}, "1, 7"},
        {"false hides the caret's place",
         U"ab",
         regions_of({{1, 1}}),
         {{"show_line_column", value(false)}},
         ""},
        {"true shows it",
         U"a\nb",
         regions_of({{3, 3}}),
         {{"show_line_column", value(true)}},
         "Line 2, Column 2"},
        {"one character", U"abc", regions_of({{1, 2}}), {}, "1 character selected"},
        {"three lines", U"ab\ncd\nef", regions_of({{0, 6}}), {}, "3 lines, 6 characters selected"},
        {"backwards", U"ab\ncd", regions_of({{5, 1}}), {}, "2 lines, 4 characters selected"},
        {"no sum with a word", U"1 2.5 x", regions_of({{0, 1}, {2, 5}, {6, 7}}), {}, "3 selection regions"},
        {"a sum", U"1 2.5 3", regions_of({{0, 1}, {2, 5}, {6, 7}}), {}, "3 selection regions (sum=6.5)"},
        {"leading blanks are allowed",
         U"1  2",
         regions_of({{0, 1}, {1, 4}}),
         {},
         "2 selection regions (sum=3)"},
        {"no sum with an empty region", U"1 2", regions_of({{0, 1}, {3, 3}}), {}, "2 selection regions"},
        {"a thousand regions", thousand, thousand_regions, {}, "1000 selection regions"},
        {"the second of five finds", U"a a a a a", regions_of({{2, 3}}), {}, "2 of 5 matches", five, true},
        {"the selection elsewhere", U"a a a a a", regions_of({{1, 1}}), {}, "5 matches", five, true},
        {"the other direction is not equal", U"a a a a a", regions_of({{3, 2}}), {}, "5 matches", five, true},
        {"a single find", U"a", regions_of({{0, 1}}), {}, "1 match", regions_of({{0, 1}}), true},
        {"an empty find entry", U"a", regions_of({{0, 0}}), {}, "0 matches", {}, true},
        {"a field",
         U"a\nb\n",
         regions_of({{4, 4}}),
         {},
         "Line 3, Column 1 - Field 2 of 3",
         {},
         false,
         {1, 3}},
        {"a field alone",
         U"a\nb\n",
         regions_of({{4, 4}}),
         {{"show_line_column", value("disabled")}},
         "Field 2 of 3",
         {},
         false,
         {1, 3}},
    };
    for (status_case& c : cases) {
        SCOPED_TRACE(c.name);
        view_fixture f(c.text);
        f.buffer->settings.tab_size = 4;
        // These are set without notify_changed(), so the description has to read the settings at
        // the time it is asked.
        for (auto& [key, v] : c.settings)
            f.values->set(key, v);
        TextBufferSelection& selection = *f.view->selection();
        // Assigned as they are, so a backwards region and touching ones keep their shape.
        selection.regions().regions = c.selection;
        if (c.has_find) {
            region_entry entry;
            entry.regions.regions = c.found;
            selection.keyed_regions()[region_key(substring("find"))] = std::move(entry);
        }
        if (c.fields.second > 0) {
            selection.fields().fields.resize(c.fields.second);
            // Counts from 0: 1 of 3 reads "Field 2 of 3".
            selection.fields().current = c.fields.first;
        }
        EXPECT_EQ(f.view->selection_description(), c.expected);
    }
}

} // namespace
