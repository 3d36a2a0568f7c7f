// The buffer's edge cases: primitive edits at the borders of the text, tab expansion, carets at
// the insertion point, snippet mirrors, the line functions and change records.
#include "text/buffer/buffer/edit_scope.h"
#include "text/buffer/regions/region_set.h"
#include "text/buffer/support/buffer_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// One edit run on a fresh buffer, with the text, return value and undo groups it must leave
// behind. An edit that is refused or has nothing to do expects 0 groups and an unchanged text.
struct edit_case {
    const char* name;
    std::u32string text;
    std::function<int64_t(buffer_fixture&)> edit;
    std::u32string expected;
    // The change in length for insertions and replacements, counted after tab expansion. The erase
    // rows return a constant 0 from their lambdas, so this says nothing about them.
    int64_t result;
    // Groups added and the command of the newest one ("" when none was added).
    size_t groups;
    std::string command;
};

TEST(text_buffer_edges, primitive_edits) {
    // Builds the edit for the two tab rows that differ only in use_tab_stops. The settings are set
    // inside the edit because they belong to the buffer, which does not exist until the row runs.
    auto tabs = [](bool stops) {
        return [stops](buffer_fixture& f) {
            f.buffer->settings.translate_tabs_to_spaces = true;
            f.buffer->settings.use_tab_stops = stops;
            return f.insert(2, U"\t", false);
        };
    };
    // Insertions outside the text are refused, while an erasure that only ends outside is clamped:
    // erase(4, 99) on six characters removes [4, 6). Reversed bounds are put in order first, so
    // replace(5, 1, U"Z") removes the four characters of [1, 5), adds one and returns -3.
    const edit_case cases[] = {
        {"insert at size appends", U"abc", [](buffer_fixture& f) { return f.insert(3, U"d"); }, U"abcd", 1, 1,
         "insertCharacters"},
        {"insert past size refused", U"abc", [](buffer_fixture& f) { return f.insert(4, U"d"); }, U"abc", 0,
         0, ""},
        {"insert at -1 refused", U"abc", [](buffer_fixture& f) { return f.insert(-1, U"d"); }, U"abc", 0, 0,
         ""},
        {"reversed erase", U"abcdef", [](buffer_fixture& f) { return (f.erase(4, 1), int64_t(0)); }, U"aef",
         0, 1, "eraseCharacters"},
        {"empty erase records nothing", U"abcdef",
         [](buffer_fixture& f) { return (f.erase(5, 5), int64_t(0)); }, U"abcdef", 0, 0, ""},
        {"erase clamped to the end", U"abcdef",
         [](buffer_fixture& f) { return (f.erase(4, 99), int64_t(0)); }, U"abcd", 0, 1, "eraseCharacters"},
        {"erase beginning past the end", U"abc",
         [](buffer_fixture& f) { return (f.erase(5, 9), int64_t(0)); }, U"abc", 0, 0, ""},
        {"replace of an empty region inserts", U"abc",
         [](buffer_fixture& f) { return f.replace(1, 1, U"xy"); }, U"axybc", 2, 1, "replaceCharacters"},
        {"replace returns the length change", U"abcdef",
         [](buffer_fixture& f) { return f.replace(5, 1, U"Z"); }, U"aZf", -3, 1, "replaceCharacters"},
        {"replace beginning past the end", U"abc", [](buffer_fixture& f) { return f.replace(5, 9, U"Z"); },
         U"abc", 0, 0, ""},
        {"tab at column 2 with tab stops", U"ab", tabs(true), U"ab  ", 2, 1, "insertCharacters"},
        {"tab without tab stops", U"ab", tabs(false), U"ab    ", 4, 1, "insertCharacters"},
        {"literal tab", U"ab",
         [](buffer_fixture& f) {
             // Translation is switched on here to show that the literal flag, insert's third
             // argument, overrides it and keeps the tab character.
             f.buffer->settings.translate_tabs_to_spaces = true;
             return f.insert(2, U"\t", true);
         },
         U"ab\t", 1, 1, "insertCharacters"},
        {"tabs after a line feed start at column 0", U"abc",
         [](buffer_fixture& f) {
             // The first tab stands at column 3 and needs one space to reach column 4. The line
             // feed resets the column to 0, so the second tab becomes four spaces. The text grows
             // from 3 to 10 characters.
             f.buffer->settings.translate_tabs_to_spaces = true;
             return f.insert(3, U"\t\n\tx", false);
         },
         U"abc \n    x", 10 - 3, 1, "insertCharacters"},
        {"replace expands tabs at the region's begin", U"a\nbcd",
         [](buffer_fixture& f) {
             // The reversed region is [3, 5), which begins at column 1 of the second line, so the
             // tab fills up to column 4 with three spaces. Two characters go and three come, hence
             // the result 1.
             f.buffer->settings.translate_tabs_to_spaces = true;
             return f.replace(5, 3, U"\t", false);
         },
         U"a\nb   ", 1, 1, "replaceCharacters"},
    };
    for (const edit_case& c : cases) {
        SCOPED_TRACE(c.name);
        buffer_fixture f(c.text);
        // Both counters are read before the edit and compared as differences, so the row does not
        // depend on what building the fixture left in them.
        const size_t groups = f.buffer->undo_history().size();
        const int32_t changes = f.buffer->change_count;
        EXPECT_EQ(c.edit(f), c.result);
        EXPECT_EQ(f.text(), c.expected);
        EXPECT_EQ(f.buffer->undo_history().size(), groups + c.groups);
        EXPECT_EQ(f.buffer->change_count, changes + int32_t(c.groups));
        // The newest group belongs to this edit only if the edit added one; otherwise the top of
        // the history has nothing to do with the row.
        if (c.groups)
            EXPECT_EQ(*f.buffer->undo_history().top()->command, c.command);
    }
}

// The last argument of insert decides whether a caret exactly at the insertion point moves behind
// the new text. Both values run through the same steps, and only the final caret position may
// differ.
TEST(text_buffer_edges, caret_at_the_insertion_point_follows_unless_told_not_to) {
    for (bool follow : {true, false}) {
        buffer_fixture f(U"abcdef");
        SP<TextBufferSelection> selection = f.buffer->add_selection();
        // A caret and a selection, each with a remembered xpos. The first insertion at 3 lies
        // behind the caret, which stays at 2 but still loses its xpos, and turns the selection [3,
        // 5] into [5, 7].
        selection->regions() = region_set_from_vector({{2, 2, 5.0}, {3, 5, 7.0}});
        f.insert(3, U"XY", true, follow);
        const auto& r = selection->regions().regions;
        ASSERT_EQ(r.size(), 2u);
        EXPECT_EQ(r[0].a, 2);
        EXPECT_EQ(r[0].xpos, -1.0);
        // Text typed at a selection's begin pushes it along either way.
        EXPECT_EQ(r[1].a, 5);
        EXPECT_EQ(r[1].b, 7);
        // This insertion lands on the caret itself, the one place where the flag matters.
        f.insert(2, U"!", true, follow);
        EXPECT_EQ(selection->regions().regions[0].a, follow ? 3 : 2);
    }
}

// Unlike a selection's caret in the following case, a caret stored under a key stays in front of
// text inserted at its position. A region that is not empty is still pushed along by text inserted
// at its begin.
TEST(text_buffer_edges, keyed_regions_keep_carets_in_front_of_insertions) {
    buffer_fixture f(U"0123456789");
    // The address of this variable is the key, not its value, so the same variable has to be
    // passed to the later calls.
    const int key = 0;
    f.buffer->set_regions(&key, region_set_from_vector({{4, 4, 3.0}, {6, 8, 2.0}}));
    // The caret stays at 4 and [6, 8] becomes [8, 10]. The next insertion, at 8, then hits the
    // begin of that region and makes it [9, 11].
    f.insert(4, U"ab");
    f.insert(8, U"c");
    region_set regions = f.buffer->get_regions(&key);
    ASSERT_EQ(regions.size(), 2u);
    EXPECT_EQ(regions[0].a, 4);
    EXPECT_EQ(regions[0].xpos, -1.0);
    EXPECT_EQ(regions[1].a, 9);
    EXPECT_EQ(regions[1].b, 11);
    // The erasure takes in both regions and collapses them to position 3, where they merge into a
    // single caret.
    f.erase(3, 12);
    regions = f.buffer->get_regions(&key);
    ASSERT_EQ(regions.size(), 1u);
    EXPECT_EQ(regions[0].a, 3);
    EXPECT_EQ(regions[0].b, 3);
    f.buffer->erase_regions(&key);
    EXPECT_TRUE(f.buffer->get_regions(&key).empty());
}

// A source, its mirror and one edit, with the state expected afterwards. When kept is false the
// buffer must have dropped the mirror, and the remaining expectations are not looked at.
struct mirror_case {
    const char* name;
    text_region source;
    text_region mirror;
    // Decides the order when both could claim an insertion point. An empty mirror at 7 moves to 9
    // without the flag, and with it stays at 7 while the source behind it moves.
    bool mirror_before_source;
    // An insertion of two characters at at, or an erasure of [at, to) when to is set.
    int64_t at;
    // Any negative value selects the insertion; the rows use -1.
    int64_t to;
    bool kept;
    text_region source_after;
    text_region mirror_after;
    bool dirty;
};

// The source takes in text typed at either of its ends: an insertion at 2 or 5 gives [2, 7], while
// one at 1 only shifts it to [4, 7] and leaves the mirror clean. The mirror does not grow. Text
// typed at its begin moves it, and an edit inside it removes it. An erasure that merely touches
// the source, such as [5, 6), marks the mirror dirty although the source keeps its bounds.
TEST(text_buffer_edges, snippet_mirrors_follow_edits) {
    // Text "0123456789abcdef"; the source is [2, 5], the mirror [10, 12].
    const mirror_case cases[] = {
        {"typing inside the source marks the mirror dirty",
         {2, 5},
         {10, 12},
         false,
         3,
         -1,
         true,
         {2, 7},
         {12, 14},
         true},
        {"typing at the source's end grows it", {2, 5}, {10, 12}, false, 5, -1, true, {2, 7}, {12, 14}, true},
        {"typing at the source's begin grows it",
         {2, 5},
         {10, 12},
         false,
         2,
         -1,
         true,
         {2, 7},
         {12, 14},
         true},
        {"typing before the source moves it", {2, 5}, {10, 12}, false, 1, -1, true, {4, 7}, {12, 14}, false},
        {"typing between source and mirror moves the mirror",
         {2, 5},
         {10, 12},
         false,
         7,
         -1,
         true,
         {2, 5},
         {12, 14},
         false},
        {"typing inside the mirror removes it", {2, 5}, {10, 12}, false, 11, -1, false, {}, {}, false},
        {"typing at the mirror's begin moves it",
         {2, 5},
         {10, 12},
         false,
         10,
         -1,
         true,
         {2, 5},
         {12, 14},
         false},
        {"an empty source grows over the insertion",
         {4, 4},
         {10, 10},
         false,
         4,
         -1,
         true,
         {4, 6},
         {12, 12},
         true},
        {"an empty mirror at the insertion moves", {2, 5}, {7, 7}, false, 7, -1, true, {2, 5}, {9, 9}, false},
        {"an empty mirror before its source stays",
         {8, 9},
         {7, 7},
         true,
         7,
         -1,
         true,
         {10, 11},
         {7, 7},
         false},
        {"erasing inside the mirror removes it", {2, 5}, {10, 12}, false, 9, 11, false, {}, {}, false},
        {"erasing across the source shrinks it", {2, 5}, {10, 12}, false, 4, 7, true, {2, 4}, {7, 9}, true},
        {"erasing next to the source marks dirty",
         {2, 5},
         {10, 12},
         false,
         5,
         6,
         true,
         {2, 5},
         {9, 11},
         true},
    };
    for (const mirror_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the edit scope below, so the scope is destroyed first and closes its
        // group while the buffer still exists.
        buffer_fixture f(U"0123456789abcdef");
        // The pattern captures the source's text and the format returns it unchanged, so only the
        // bookkeeping of the regions is at stake.
        f.buffer->add_mirror(c.source, c.mirror, utf32_regex::compile(u32_range(U"(.*)"), 0), U"$1", 0,
                             c.mirror_before_source);
        // Mirrors start dirty; a fresh one is clean once rewritten, which the test stands in for.
        const_cast<snippet_mirror&>(f.buffer->mirrors()[0]).dirty = false;
        // Held open so that the end of the group does not rewrite the mirror before we look.
        edit_scope scope("probe", f.buffer, false, false);
        if (c.to < 0)
            f.insert(c.at, U"xy");
        else
            f.erase(c.at, c.to);
        // This has to be fatal, because mirrors()[0] is read next and would be out of bounds on an
        // empty list.
        ASSERT_EQ(f.buffer->mirrors().size(), c.kept ? 1u : 0u);
        if (!c.kept)
            continue;
        const snippet_mirror& m = f.buffer->mirrors()[0];
        EXPECT_EQ(m.source.a, c.source_after.a);
        EXPECT_EQ(m.source.b, c.source_after.b);
        EXPECT_EQ(m.mirror.a, c.mirror_after.a);
        EXPECT_EQ(m.mirror.b, c.mirror_after.b);
        EXPECT_EQ(m.dirty, c.dirty);
    }
}

// The lines are [0, 2], [3, 5], [6, 6] and [7, 10]. The third is empty, and the last has no line
// feed, so there line_end and full_line_end agree.
TEST(text_buffer_edges, line_functions) {
    buffer_fixture f(U"ab\ncd\n\nxyz");
    struct row {
        int64_t pos;
        int64_t start;
        int64_t end;
        int64_t full_end;
        bool at_start;
    };
    // A position on a line feed belongs to the line it ends, so 2 is still on the first line and 3
    // starts the second. The positions -1 and 12 lie outside the text and act like 0 and 10.
    const row rows[] = {
        {-1, 0, 2, 3, false}, {0, 0, 2, 3, true},     {2, 0, 2, 3, false},
        {3, 3, 5, 6, true},   {5, 3, 5, 6, false},    {6, 6, 6, 7, true},
        {7, 7, 10, 10, true}, {10, 7, 10, 10, false}, {12, 7, 10, 10, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.pos);
        EXPECT_EQ(f.buffer->line_start(r.pos), r.start);
        EXPECT_EQ(f.buffer->line_end(r.pos), r.end);
        EXPECT_EQ(f.buffer->full_line_end(r.pos), r.full_end);
        // at_line_start is asked only for positions within the text, so at_start has no bearing on
        // the rows for -1 and 12.
        if (r.pos >= 0 && r.pos <= 10)
            EXPECT_EQ(f.buffer->at_line_start(r.pos), r.at_start);
        const text_region line = f.buffer->full_line(r.pos);
        EXPECT_EQ(line.a, r.start);
        EXPECT_EQ(line.b, r.full_end);
    }
    EXPECT_EQ(f.buffer->line_count(), 4);
    // The line feeds at 2, 5 and 6 fall into [1, 7). The reversed region must give the same count.
    EXPECT_EQ(f.buffer->line_breaks_in({1, 7, -1.0}), 3);
    EXPECT_EQ(f.buffer->line_breaks_in({7, 1, -1.0}), 3);

    struct split_row {
        text_region region;
        std::vector<std::pair<int64_t, int64_t>> pieces;
    };
    // Pieces leave out the line feeds and come in text order even for a reversed region. A region
    // ending right at a line's begin gets no empty piece there, so {0, 3} gives only [0, 2],
    // whereas the empty line at 6 and a lone caret are kept.
    const split_row splits[] = {
        {{1, 9, -1.0}, {{1, 2}, {3, 5}, {6, 6}, {7, 9}}},
        {{9, 1, -1.0}, {{1, 2}, {3, 5}, {6, 6}, {7, 9}}},
        {{0, 3, -1.0}, {{0, 2}}},
        {{4, 4, 12.0}, {{4, 4}}},
        {{-5, 50, -1.0}, {{0, 2}, {3, 5}, {6, 6}, {7, 10}}},
    };
    for (const split_row& s : splits) {
        SCOPED_TRACE(testing::Message() << s.region.a << ", " << s.region.b);
        region_set out;
        f.buffer->split_lines(s.region, out);
        std::vector<std::pair<int64_t, int64_t>> got;
        for (const text_region& r : out.regions)
            got.emplace_back(r.a, r.b);
        EXPECT_EQ(got, s.pieces);
    }
}

// The figures are row, then column in code points, UTF-16 units and UTF-8 bytes. Position 5
// follows U+00E9 and U+1F600 on row 1, so its columns are 2, 1 + 2 = 3 and 2 + 4 = 6.
TEST(text_buffer_edges, change_records_give_rows_and_columns_in_every_unit) {
    buffer_fixture f(U"ab\n\u00e9\U0001F600xyz\n");
    EXPECT_TRUE(f.buffer->pending_changes().empty());
    int owner = 0;
    // Changes are recorded while a callback is registered, so an empty one is enough. The address
    // of owner identifies it for the removal below.
    f.buffer->add_change_callback(&owner, [] {});
    f.replace(5, 7, U"\u00e9!");
    f.insert(0, U"q");
    // Each record describes the text as it stood just before its own edit. After the "q" the first
    // line feed is at 3, so this erasure starts at column 3 of row 0 and ends at column 0 of row
    // 1.
    f.erase(3, 4);
    const std::vector<change_record> changes = f.buffer->take_pending_changes();
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0].start, 5);
    EXPECT_EQ(changes[0].start_figures, (position_figures{1, 2, 3, 6}));
    EXPECT_EQ(changes[0].end, 7);
    EXPECT_EQ(changes[0].end_figures, (position_figures{1, 4, 5, 8}));
    EXPECT_EQ(changes[0].removed_utf16, 2);
    EXPECT_EQ(changes[0].removed_utf8, 2);
    EXPECT_EQ(changes[0].inserted, "\xc3\xa9!");
    EXPECT_EQ(changes[1].start_figures, (position_figures{0, 0, 0, 0}));
    EXPECT_EQ(changes[1].inserted, "q");
    EXPECT_EQ(changes[2].start_figures, (position_figures{0, 3, 3, 3}));
    EXPECT_EQ(changes[2].end_figures, (position_figures{1, 0, 0, 0}));
    EXPECT_EQ(changes[2].removed_utf8, 1);
    EXPECT_TRUE(changes[2].inserted.empty());
    // Taking the changes also empties the pending list.
    EXPECT_TRUE(f.buffer->pending_changes().empty());
    f.buffer->remove_callbacks(&owner);
    f.insert(0, U"q");
    EXPECT_TRUE(f.buffer->pending_changes().empty());
}

// Whether changes are tracked is decided when the reference is set, not while the text grows.
TEST(text_buffer_edges, tracking_starts_with_a_reference_and_stops_for_huge_ones) {
    buffer_fixture f(U"abc");
    EXPECT_FALSE(f.buffer->tracking_active());
    int resets = 0;
    f.buffer->add_reference_callback(&resets, [&] { ++resets; });
    f.buffer->set_reference();
    EXPECT_EQ(resets, 1);
    EXPECT_TRUE(f.buffer->tracking_active());
    EXPECT_EQ(f.buffer->tracker().reference_size(), 3);
    // Brings the text to 1048577 characters, one more than 2 to the 20th. Tracking goes on because
    // the reference is still the three-character one; it stops when the large text becomes the
    // reference itself.
    f.insert(3, std::u32string(1048577 - 3, U'x'));
    EXPECT_TRUE(f.buffer->tracking_active());
    f.buffer->set_reference();
    EXPECT_FALSE(f.buffer->tracking_active());
}

} // namespace
