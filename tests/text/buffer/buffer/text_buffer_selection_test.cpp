// What a selection holds follows the text: selection, snippet area, folds, snippet points and
// keyed regions with their items; snippet fields select and mirror; undo snapshots keep what they
// should; the match cache searches only where it must.
#include "text/buffer/support/buffer_fixture.h"
#include "text/buffer/undo/buffer_state.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using pair_list = std::vector<std::pair<int64_t, int64_t>>;

// Keeps a and b as they stand, so a reversed region shows up as a reversed pair.
pair_list selection_pairs(const region_set& s) {
    pair_list out;
    for (const text_region& r : s.regions)
        out.emplace_back(r.a, r.b);
    return out;
}

region_set make_set(const pair_list& v) {
    region_set out;
    for (auto [a, b] : v)
        region_set_add(out, text_region{a, b, -1.0});
    return out;
}

// Adds one to the caller's count when destroyed, which shows that an erased item was really freed
// and not just taken off the list.
struct tagged_item : region_item {
    explicit tagged_item(int* freed) : freed_(freed) {}
    ~tagged_item() override { ++*freed_; }
    int* freed_;
};

TEST(selection, a_new_selection_holds_one_caret_and_one_empty_field) {
    buffer_fixture f(U"text");
    SP<TextBufferSelection> s = f.buffer->add_selection();
    EXPECT_EQ(selection_pairs(s->regions()), (pair_list{{0, 0}}));
    // A single field without regions is also what remains when field mode ends, so a size of 1 is
    // the resting state.
    ASSERT_EQ(s->fields().fields.size(), 1u);
    EXPECT_TRUE(s->fields().fields[0].regions.empty());
    EXPECT_EQ(s->fields().current, 0u);
    EXPECT_TRUE(s->folds()->regions.empty());
}

// The same edit moves the parts of a selection by different rules. A snippet area takes in text
// inserted at its start, as 3 to 6 becoming 3 to 8 shows, and an empty area grows even when the
// caret stays.
TEST(selection, edits_move_what_the_selection_holds) {
    struct row {
        const char* name;
        pair_list selection, area, folds;
        int64_t pos, delta;
        bool stay;
        pair_list selection_after, area_after, folds_after;
    };
    // In the last row the edit erases 1 to 5. The fold 2 to 4 collapses and is dropped, and 10 to
    // 14 moves to 6 to 10. The caret ends at 10 and not 8, because setting the folds had already
    // pushed it from 12 to the fold's end at 14.
    const row rows[] = {
        {"typing into an empty area grows it", {{7, 7}}, {{7, 7}}, {}, 7, 1, false, {{8, 8}}, {{7, 8}}, {}},
        {"a staying caret keeps its place", {{7, 7}}, {{7, 7}}, {}, 7, 1, true, {{7, 7}}, {{7, 8}}, {}},
        {"text at an area's start grows it", {{2, 2}}, {{3, 6}}, {}, 3, 2, false, {{2, 2}}, {{3, 8}}, {}},
        {"text before an area moves it", {{0, 0}}, {{3, 6}}, {}, 1, 2, false, {{0, 0}}, {{5, 8}}, {}},
        {"text after an area leaves it", {{0, 0}}, {{3, 6}}, {}, 7, 2, false, {{0, 0}}, {{3, 6}}, {}},
        {"erasing shrinks and drops empty folds",
         {{12, 12}},
         {},
         {{2, 4}, {10, 14}},
         1,
         -4,
         false,
         {{10, 10}},
         {},
         {{6, 10}}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        buffer_fixture f(U"0123456789abcdefghij");
        SP<TextBufferSelection> s = f.buffer->add_selection();
        // The regions must be in place before set_folds, which moves selected text out of the
        // folds it is given.
        s->regions() = make_set(r.selection);
        s->snippet_area() = make_set(r.area);
        s->set_folds(make_sp<FoldData>(make_set(r.folds)));
        s->adjust_for_edit(r.pos, r.delta, r.stay);
        EXPECT_EQ(selection_pairs(s->regions()), r.selection_after);
        EXPECT_EQ(selection_pairs(s->snippet_area()), r.area_after);
        EXPECT_EQ(selection_pairs(s->folds()->regions), r.folds_after);
        // Any edit makes the cached matches stale, even one that leaves the selection where it
        // was.
        EXPECT_TRUE(s->match_stale());
    }
}

TEST(selection, folding_removes_selected_text_inside_the_fold) {
    // With a fold from 10 to 20, a region reaching into it is cut at 10, one wholly inside becomes
    // a caret at 20, and one outside is left alone.
    const std::pair<pair_list, pair_list> rows[] = {
        {{{5, 15}}, {{5, 10}}},
        {{{12, 14}}, {{20, 20}}},
        {{{2, 3}}, {{2, 3}}},
    };
    for (const auto& [before, after] : rows) {
        buffer_fixture f(U"0123456789abcdefghijklmn");
        SP<TextBufferSelection> s = f.buffer->add_selection();
        s->regions() = make_set(before);
        s->set_folds(make_sp<FoldData>(make_set({{10, 20}})));
        EXPECT_EQ(selection_pairs(s->regions()), after);
    }
}

// Several points may share a position, so an insertion there can't be settled by position alone:
// the order of the points and their current marks decide which of them move.
TEST(selection, snippet_points_follow_edits) {
    struct row {
        const char* name;
        std::vector<int64_t> positions;
        std::vector<bool> current;
        int64_t pos, delta;
        bool stay;
        std::vector<int64_t> after;
    };
    // In the first row the first point is current, so all three move, the unmarked middle one too.
    // In the second only the third is current and the two before it stay. The erasing row takes 3
    // to 8 out, so 3, 8 and 5 land on 3 while 9 goes to 4.
    const row rows[] = {
        {"all move from the first current one", {5, 5, 5}, {true, false, true}, 5, 2, false, {7, 7, 7}},
        {"those before the first current one stay", {5, 5, 5}, {false, false, true}, 5, 2, false, {5, 5, 7}},
        {"stay keeps them all", {5, 5, 5}, {true, true, true}, 5, 2, true, {5, 5, 5}},
        {"later points move, earlier stay", {1, 9}, {false, false}, 5, 3, false, {1, 12}},
        {"erasing [3, 8]", {3, 8, 9, 5}, {false, false, false, false}, 3, -5, false, {3, 3, 4, 3}},
        {"nothing for an empty change", {4}, {true}, 4, 0, false, {4}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        snippet_point_set points;
        for (size_t i = 0; i < r.positions.size(); ++i) {
            points.points.push_back(snippet_point{r.positions[i], uint32_t(i), r.current[i]});
            // Kept one past the highest id in use, as add_points would leave it.
            points.next_id = uint32_t(i + 1);
        }
        points.adjust(r.pos, r.delta, r.stay);
        std::vector<int64_t> after;
        for (const snippet_point& p : points.points)
            after.push_back(p.position);
        EXPECT_EQ(after, r.after);
    }
    snippet_point_set points;
    // The answer is the id of the first point added; the others in the same call take the ids
    // after it.
    EXPECT_EQ(points.add_points({4, 8}), 0u);
    EXPECT_EQ(points.add_points({6}), 2u);
    EXPECT_EQ(points.add_points({4}), 3u);
    std::vector<uint32_t> ids;
    for (const snippet_point& p : points.points)
        ids.push_back(p.id);
    // Points are kept by position while ids follow the order of adding. The positions are 4, 4, 6,
    // 8, and the later point at 4 comes after the earlier one.
    EXPECT_EQ(ids, (std::vector<uint32_t>{0, 3, 2, 1}));
    EXPECT_EQ(points.find(2).position, 6);
    // An id that isn't there answers with position 0, which can't be told from a point at the
    // start of the text.
    EXPECT_EQ(points.find(77).position, 0);
}

TEST(selection, keyed_regions_and_their_items_follow_edits) {
    buffer_fixture f(U"0123456789abcdefghij");
    SP<TextBufferSelection> s = f.buffer->add_selection();
    int freed = 0;
    region_entry marks;
    marks.regions = make_set({{12, 12}, {15, 17}});
    marks.items = std::make_shared<region_items>();
    for (int64_t at : {3, 4, 9, 10})
        marks.items->emplace_back(at, std::make_unique<tagged_item>(&freed));
    region_entry anchored;
    anchored.regions = make_set({{12, 12}});
    // With this flag a caret stays put when text is inserted right at it, even though the edit
    // below asks carets to move.
    anchored.flags = region_entry::stay_flag;
    s->keyed_regions()[region_key("marks")] = std::move(marks);
    s->keyed_regions()[region_key("anchored")] = std::move(anchored);

    f.insert(12, U"xy", true, true);
    // The insertion at 12 moves the caret there to 14 and the region 15 to 17 on by two; the
    // items, all before 12, keep their places.
    EXPECT_EQ(selection_pairs(s->keyed_regions()[region_key("marks")].regions),
              (pair_list{{14, 14}, {17, 19}}));
    EXPECT_EQ(selection_pairs(s->keyed_regions()[region_key("anchored")].regions), (pair_list{{12, 12}}));

    f.erase(4, 9);
    const region_items& items = *s->keyed_regions()[region_key("marks")].items;
    // Both ends of the erased stretch count: the items at 4 and 9 are freed, the one at 3 stays,
    // and the one at 10 moves back to 5.
    EXPECT_EQ(freed, 2);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].first, 3);
    EXPECT_EQ(items[1].first, 5);
}

TEST(selection, fields_select_mirror_and_end_when_the_caret_leaves) {
    buffer_fixture f(U"for (i) { i }");
    SP<TextBufferSelection> s = f.buffer->add_selection();
    // The ids run on from the one returned, so first + n names the nth position: 5 and 6 enclose
    // the first i, 10 and 11 the second, and the two at 13 are an empty place at the end of the
    // text.
    const uint32_t first = s->points().add_points({5, 6, 10, 11, 13, 13});
    snippet_field_set fields;
    fields.add_region(0, first, first + 1);
    // Field 0 has its source between the first two points and its mirror between the next two. The
    // mirror is rewritten from the source by the pattern and format, so "n" becomes "[n]".
    fields.add_transform(0, snippet_point_transform{
                                first,
                                first + 1,
                                first + 2,
                                first + 3,
                                utf32_regex::compile(u32_range(U".+"), 0),
                                U"[$0]",
                                utf32_regex::format_all,
                            });
    fields.add_region(1, first + 4, first + 5);
    // The new fields take the place of the single empty one, and field 0 becomes the current one.
    // Its points are marked and its region selected only after that, since both calls work on the
    // current field.
    s->fields().replace_current(fields);
    s->fields().mark_current_points(s->points());
    s->select_current_field();
    s->snippet_area() = make_set({{5, 6}});
    EXPECT_EQ(selection_pairs(s->regions()), (pair_list{{5, 6}}));
    ASSERT_EQ(f.buffer->mirrors().size(), 1u);
    EXPECT_EQ(f.buffer->mirrors()[0].source.a, 5);
    EXPECT_EQ(f.buffer->mirrors()[0].mirror.a, 10);

    // Typing over the field rewrites the mirror when the group ends.
    f.buffer->begin_edit("insert {\"characters\": \"n\"}");
    // The source alone is edited here; the mirror keeps its old i until end_edit.
    text_region field{5, 6, -1.0};
    f.buffer->replaceCharacters(field, u32_range(U"n"), true);
    f.buffer->end_edit(nullptr, true, false);
    EXPECT_EQ(f.text(), U"for (n) { [n] }");
    EXPECT_EQ(s->fields().fields.size(), 2u);

    // The caret leaving the snippet area ends field mode at the end of the next edit.
    f.buffer->begin_edit("move");
    // The caret at 0 lies outside the snippet area. Nothing is typed in this group, so it is
    // closing the group that ends field mode.
    s->regions() = make_set({{0, 0}});
    f.buffer->end_edit(nullptr, false, false);
    // Back to the one empty field of a new selection, with the area, points and mirrors gone too.
    EXPECT_EQ(s->fields().fields.size(), 1u);
    EXPECT_TRUE(s->snippet_area().empty());
    EXPECT_TRUE(s->points().points.empty());
    EXPECT_TRUE(f.buffer->mirrors().empty());
}

// Of the four entries, "find" and "primary" are left out of a snapshot by their key and "hover" by
// its flag, so "bookmarks" alone is stored.
TEST(selection, snapshots_leave_out_view_entries_and_undo_keeps_transient_ones) {
    buffer_fixture f(U"abcdef");
    SP<TextBufferSelection> s = f.buffer->add_selection();
    region_entry plain;
    plain.regions = make_set({{1, 2}});
    region_entry transient = plain;
    transient.flags = region_entry::transient_flag;
    s->keyed_regions()[region_key("bookmarks")] = plain;
    s->keyed_regions()[region_key("find")] = plain;
    s->keyed_regions()[region_key("primary")] = plain;
    s->keyed_regions()[region_key("hover")] = transient;
    const selection_snapshot snap = s->snapshot();
    ASSERT_TRUE(snap.keyed_regions.forms);
    ASSERT_EQ(snap.keyed_regions.forms->size(), 1u);
    EXPECT_EQ(snap.keyed_regions.forms->front().key, region_key("bookmarks"));

    f.buffer->clear_undo();
    f.buffer->begin_edit("edit");
    // Changed inside the group, so that undo has to bring this entry back from the snapshot taken
    // before it.
    s->keyed_regions().erase(region_key("bookmarks"));
    // The insertion after this moves 3 to 4 on to 4 to 5, and undoing it moves the region back. A
    // value of 1 to 2 after the undo would mean the older state had been restored.
    s->keyed_regions()[region_key("hover")].regions = make_set({{3, 4}});
    f.insert(0, U"x");
    f.buffer->end_edit();
    f.buffer->undo(nullptr);
    EXPECT_EQ(f.text(), U"abcdef");
    EXPECT_EQ(selection_pairs(s->keyed_regions()[region_key("bookmarks")].regions), (pair_list{{1, 2}}));
    // The transient entry is the current one, moved back by the undone insertion.
    EXPECT_EQ(selection_pairs(s->keyed_regions()[region_key("hover")].regions), (pair_list{{3, 4}}));
    // Undo puts the snapshot's entries in place and carries over the transient ones. This entry is
    // neither, so it is gone.
    EXPECT_FALSE(s->keyed_regions().contains(region_key("find")));
}

// Everything of the keyed entries that undo must bring back, keys by name.
struct keyed_entry_view {
    std::string key;
    pair_list regions;
    int32_t counter;
    // Scopes are compared by pointer, like the keys that region_key hands out.
    const atom* scope;
    int32_t flags;
    // Compared by address, so undo and redo must give back the very same item list and not an
    // equal copy.
    const region_items* items;
    bool operator==(const keyed_entry_view&) const = default;
};

std::vector<keyed_entry_view> keyed_view(TextBufferSelection& s) {
    std::vector<keyed_entry_view> out;
    for (const auto& [key, entry] : s.keyed_regions())
        out.push_back({key->text().to_string(), selection_pairs(entry.regions), entry.regions.counter,
                       entry.scope, entry.flags, entry.items.get()});
    return out;
}

// Each group changes the keyed entries another way: positions only, an entry's scope and flags,
// regions merged by an erasure, an entry added and one removed, items given. Undoing every group
// brings back each state in turn, redoing them each later one, whatever the snapshots share.
TEST(selection, undo_and_redo_restore_keyed_entries_group_by_group) {
    buffer_fixture f(U"0123456789abcdefghij");
    SP<TextBufferSelection> s = f.buffer->add_selection();
    const atom* marks = region_key("marks");
    const atom* notes = region_key("notes");
    const atom* extra = region_key("extra");
    s->keyed_regions()[marks].regions = make_set({{1, 2}, {4, 5}, {7, 8}});
    s->keyed_regions()[notes].regions = make_set({{10, 12}});
    s->keyed_regions()[notes].scope = region_key("comment");
    // Drops whatever the setup recorded, so the history afterwards holds just the groups below.
    f.buffer->clear_undo();
    const std::function<void()> groups[] = {
        [&] { f.insert(0, U"x"); },
        [&] { f.insert(15, U"yy"); },
        [&] {
            // Scope and flags are set in the same group as an insertion, so one undo must take
            // back both these values and the moved positions.
            s->keyed_regions()[notes].scope = region_key("string");
            s->keyed_regions()[notes].flags = region_entry::saved_flag;
            f.insert(3, U"z");
        },
        // Two regions end on the same place and become one.
        [&] { f.erase(3, 11); },
        [&] {
            // The new region ends at 1, where the text goes in, so it stays 0 to 1 while the marks
            // behind it move.
            s->keyed_regions()[extra].regions = make_set({{0, 1}});
            s->keyed_regions().erase(notes);
            f.insert(1, U"w");
        },
        [&] {
            // An empty list still counts as a change, because the view compares the pointer with
            // the null one held before.
            s->keyed_regions()[marks].items = std::make_shared<region_items>();
            f.erase(0, 1);
        },
    };
    // Entry 0 is the state before any group and entry i the state after i groups, so the undo that
    // takes back groups[i] must give states[i].
    std::vector<std::vector<keyed_entry_view>> states{keyed_view(*s)};
    std::vector<std::u32string> texts{f.text()};
    for (const auto& group : groups) {
        f.buffer->begin_edit("edit");
        group();
        f.buffer->end_edit();
        states.push_back(keyed_view(*s));
        texts.push_back(f.text());
    }
    // Each group must have made one history entry, or the indexes below would not line up with the
    // undo steps.
    ASSERT_EQ(f.buffer->undo_history().size(), std::size(groups));
    for (size_t i = std::size(groups); i-- > 0;) {
        f.buffer->undo(nullptr);
        EXPECT_EQ(f.text(), texts[i]) << "undo to " << i;
        EXPECT_TRUE(keyed_view(*s) == states[i]) << "undo to " << i;
    }
    for (size_t i = 1; i <= std::size(groups); ++i) {
        f.buffer->redo(nullptr);
        EXPECT_EQ(f.text(), texts[i]) << "redo to " << i;
        EXPECT_TRUE(keyed_view(*s) == states[i]) << "redo to " << i;
    }
}

TEST(selection, the_match_cache_searches_only_where_it_must) {
    // The text is 120 characters long, with a match starting at every multiple of 3 from 0 to 117.
    std::u32string text;
    for (int i = 0; i < 40; ++i)
        text += U"ab-";
    buffer_fixture f(text);
    int searches = 0;
    // Stands in for the real search. It counts its calls and adds only matches lying wholly inside
    // the given range, so the counts in the rows show how far the cache asked it to look.
    f.buffer->set_find(
        [&](TextBuffer& buffer, const std::u32string& pattern, text_region within, region_set& out) {
            ++searches;
            const std::u32string all = buffer.all_characters();
            for (size_t at = all.find(pattern, size_t(within.a));
                 at != std::u32string::npos && int64_t(at + pattern.size()) <= within.b;
                 at = all.find(pattern, at + 1))
                region_set_add(out, text_region{int64_t(at), int64_t(at + pattern.size()), -1.0});
        });
    SP<TextBufferSelection> s = f.buffer->add_selection();
    struct row {
        const char* name;
        std::u32string pattern;
        std::pair<int64_t, int64_t> visible;
        int searches;
        size_t found;
    };
    // The rows share one selection and so build on each other. The first search finds 11 matches
    // though 0 to 30 holds just 10 whole ones, so it looks past the visible end and takes in 30 to
    // 32. The extension keeps those and adds the ones starting at 33 to 45, which makes 16.
    const row rows[] = {
        {"an empty pattern searches nothing", U"", {0, 30}, 0, 0},
        {"a new pattern searches", U"ab", {0, 30}, 1, 11},
        {"inside the searched text: cached", U"ab", {3, 20}, 0, 11},
        {"overlapping: extended", U"ab", {20, 45}, 1, 16},
        {"far away: searched afresh", U"ab", {90, 100}, 1, 4},
        {"the same pattern again: cached", U"ab", {90, 100}, 0, 4},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        searches = 0;
        // Setting the same pattern again must not drop the cache; the rows expecting no search
        // with "ab" rely on that.
        s->set_match_pattern(r.pattern);
        const region_set& found = s->match_regions(text_region{r.visible.first, r.visible.second, -1.0});
        EXPECT_EQ(searches, r.searches);
        EXPECT_EQ(found.size(), r.found);
    }
    // An edit makes the cache stale.
    f.insert(0, U"ab");
    // All old matches moved on by two, so those touching 90 to 100 now start at 89, 92, 95 and 98.
    // The first crosses the left edge and is still counted.
    searches = 0;
    EXPECT_EQ(s->match_regions(text_region{90, 100, -1.0}).size(), 4u);
    EXPECT_EQ(searches, 1);
}

} // namespace
