/*
 * Tests the arithmetic on single regions and the operations that keep a set of them ordered and
 * merged. Regions have a direction, from a to b, and are carets when both are equal; the
 * predicates and the set work on their begin and end. Tables in the bracket notation of the region
 * text helpers cover chosen edge cases, and random runs compare the set with a simple coverage
 * model or with a slower sequence of single steps. xpos is -1.0 when no value is held, and the
 * set's counter records which calls count as changes.
 */
#include "text/buffer/regions/region_ops.h"
#include "text/buffer/regions/region_set.h"
#include "text/buffer/support/region_text.h"
#include "text/storage/support/test_seed.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>

namespace {

// Separates four relations that differ only at the edges. [1,5] and [5,8] touch but do not
// intersect, a caret at 3 intersects [1,5], and a caret at 1 merely adjoins it. Two equal carets
// count as intersecting.
TEST(region_ops, predicates_on_touching_nested_and_empty_regions) {
    struct row {
        text_region x, y;
        bool intersects, intersects_or_adjoins, touches, contains;
    };
    const row rows[] = {
        {{1, 5}, {5, 8}, false, false, true, false},  {{1, 5}, {3, 3}, true, true, true, true},
        {{1, 5}, {1, 1}, false, true, true, true},    {{5, 1}, {5, 5}, false, true, true, true},
        {{4, 4}, {4, 4}, true, true, true, true},     {{2, 6}, {6, 2}, true, true, true, true},
        {{1, 3}, {4, 6}, false, false, false, false}, {{0, 10}, {2, 12}, true, true, true, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(regions_text({r.x, r.y}));
        EXPECT_EQ(region_intersects(r.x, r.y), r.intersects);
        // Intersection must not depend on the order of its arguments. The other predicates are
        // asked in one order only, and containment does depend on it.
        EXPECT_EQ(region_intersects(r.y, r.x), r.intersects);
        EXPECT_EQ(region_intersects_or_adjoins_empty(r.x, r.y), r.intersects_or_adjoins);
        EXPECT_EQ(region_touches(r.x, r.y), r.touches);
        EXPECT_EQ(region_contains(r.x, r.y), r.contains);
    }
    // The intersection comes out forward even when the first region is reversed. With nothing in
    // common, as for [1,5] and [5,8], the result is (0,0) and not a caret at 5.
    EXPECT_EQ(regions_text({region_intersection({8, 2}, {5, 12})}), "[5,8]");
    EXPECT_EQ(regions_text({region_intersection({1, 5}, {5, 8})}), "(0,0)");
    // The cover takes its direction from the first argument: (9,6) with [2,4] gives (9,2), and
    // [6,9] with the same region gives [2,9].
    EXPECT_EQ(regions_text({region_cover({9, 6}, {2, 4})}), "(9,2)");
    EXPECT_EQ(regions_text({region_cover({6, 9}, {2, 4})}), "[2,9]");
}

// Each case starts from a set (unmerged, as written), runs one operation and compares the result.
TEST(region_set, operations_on_the_edge_cases) {
    using op = std::function<void(region_set&)>;
    // Uses only the first region of the text, so a case adds one region at a time.
    auto add = [](const char* r) {
        return op([r](region_set& s) { region_set_add(s, parse_regions(r)[0]); });
    };
    // Text of length len goes in at pos. A begin at pos moves and an end at pos does not: with 3
    // characters at 5, [5,8] becomes [8,11] and [2,5] is unchanged. A caret at pos moves along
    // unless stay is set. The last argument, false here, leaves xpos alone.
    auto insert = [](int64_t pos, int64_t len, bool stay) {
        return op([=](region_set& s) { region_set_adjust_insert(s, pos, len, stay, false); });
    };
    // Points inside the erased range fall to its begin and later points move back by its length.
    // Erasing 4 to 9 turns (12,10) into (7,5), and [5,7] into a caret at 4. Carets that end up
    // equal are reduced to one.
    auto erase = [](int64_t b, int64_t e) {
        return op([=](region_set& s) { region_set_adjust_erase(s, text_region{b, e, -1.0}, false); });
    };
    // split decides what happens to a region that reaches past the hole on both sides: cut into
    // two forward parts, or left whole. caret asks for a caret at the end of the hole when nothing
    // else is left, which is why removing 0 to 10 yields (10,10).
    auto subtract = [](int64_t b, int64_t e, bool split, bool caret) {
        return op([=](region_set& s) { region_set_subtract(s, text_region{b, e, -1.0}, split, caret); });
    };
    struct row {
        const char* name;
        const char* before;
        op operation;
        const char* after;
    };
    // Regions that only share an end stay apart, but a caret on that shared point joins them:
    // [0,5] [5,9] with (5,5) gives [0,9]. A merged region takes the direction of the one added, so
    // (7,3) added to [0,5] gives (7,0).
    const row rows[] = {
        {"touching regions stay apart", "[0,5]", add("[5,10]"), "[0,5] [5,10]"},
        {"overlap merges, oriented like the added", "[0,5]", add("(7,3)"), "(7,0)"},
        {"caret on an end merges", "[0,5]", add("(5,5)"), "[0,5]"},
        {"caret on a begin merges", "[5,9]", add("(5,5)"), "[5,9]"},
        {"caret between touching regions joins them", "[0,5] [5,9]", add("(5,5)"), "[0,9]"},
        {"identical caret leaves one", "(6,6)", add("(6,6)"), "(6,6)"},
        {"reversed add swallows both", "[0,3] [8,12]", add("(9,2)"), "(12,0)"},
        {"caret apart is inserted in order", "[0,3] [8,12]", add("(5,5)"), "[0,3] (5,5) [8,12]"},
        {"region before everything", "[4,6]", add("[1,2]"), "[1,2] [4,6]"},
        {"insert at a begin pushes", "[5,8]", insert(5, 3, false), "[8,11]"},
        {"insert at an end stays outside", "[2,5]", insert(5, 3, false), "[2,5]"},
        {"insert inside grows", "(8,2)", insert(5, 3, false), "(11,2)"},
        {"caret at the insert moves", "(5,5)", insert(5, 3, false), "(8,8)"},
        {"caret at the insert stays", "(5,5)", insert(5, 3, true), "(5,5)"},
        {"insert after everything changes nothing", "[1,2]", insert(5, 3, false), "[1,2]"},
        {"erase cuts the end", "[2,6]", erase(4, 9), "[2,4]"},
        {"erase swallows a region", "[5,7]", erase(4, 9), "(4,4)"},
        {"collapsed duplicates leave one", "[5,7] [7,8]", erase(4, 9), "(4,4)"},
        {"erase before shifts back", "(12,10)", erase(4, 9), "(7,5)"},
        {"split subtract", "[0,10]", subtract(4, 6, true, false), "[0,4] [6,10]"},
        {"split subtract of a reversed region", "(10,0)", subtract(4, 6, true, false), "[0,4] [6,10]"},
        {"subtract without split", "[0,10]", subtract(4, 6, false, false), "[0,10]"},
        {"subtract leaves a caret", "[2,3] [5,6]", subtract(0, 10, false, true), "(10,10)"},
        {"subtract trims both sides", "(5,1) [7,12]", subtract(3, 9, false, false), "(3,1) [9,12]"},
        {"subtract a region's front", "[4,8]", subtract(4, 6, true, true), "[6,8]"},
        {"clamp", "[-3,2] [4,20]", [](region_set& s) { region_set_clamp(s, 0, 10); }, "[0,2] [4,10]"},
        {"clamp collapses duplicates", "(12,12) (15,15)", [](region_set& s) { region_set_clamp(s, 0, 10); },
         "(10,10)"},
        {"remove empty", "(1,1) [2,3] (4,4)", [](region_set& s) { region_set_remove_empty(s); }, "[2,3]"},
        {"remove intersecting", "[0,2] [3,6] (7,7) [8,9]",
         [](region_set& s) {
             // [0,2] and [8,9] only share an end with the range 2 to 8 and are kept; [3,6] and the
             // caret at 7 go. The null argument means that the removed regions are not collected.
             region_set_remove_intersecting(s, text_region{2, 8, -1.0}, nullptr);
         },
         "[0,2] [8,9]"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        region_set s = regions_of(r.before);
        r.operation(s);
        EXPECT_EQ(regions_text(s.regions), r.after);
    }
}

// Follows one small set through a chain of edits, so each expectation depends on the state left by
// the calls before it.
TEST(region_set, merges_clear_xpos_and_the_counter_moves_only_where_it_should) {
    region_set s;
    region_set_add(s, text_region{6, 6, 40.0});
    EXPECT_EQ(s[0].xpos, 40.0);
    // Adding an identical caret is still a merge, so xpos is cleared although both carets held 40.
    region_set_add(s, text_region{6, 6, 40.0});
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].xpos, -1.0);

    s = regions_of("[0,4] (6,6)");
    s.regions[1].xpos = 12.0;
    int32_t counter = s.counter;
    // The insertion makes the set [0,6] (8,8), the erase makes it [0,5] (7,7), and the removal
    // takes out [0,5]. None of the three moves the counter.
    region_set_adjust_insert(s, 1, 2, false, false);
    region_set_adjust_erase(s, text_region{0, 1, -1.0}, false);
    std::vector<text_region> removed;
    region_set_remove_intersecting(s, text_region{1, 3, -1.0}, &removed);
    EXPECT_EQ(s.counter, counter);
    EXPECT_EQ(regions_text(removed), "[0,5]");
    // The first region has been removed, so index 0 is now the caret that was given 12.0. Its xpos
    // survived the moves because the clear argument was false.
    EXPECT_EQ(s[0].xpos, 12.0);
    // The same kind of insertion with the last argument true, which clears xpos.
    region_set_adjust_insert(s, 0, 1, false, true);
    EXPECT_EQ(s[0].xpos, -1.0);

    region_set_elements(s);
    region_set_mutable_lower_bound(s, 0);
    region_set_subtract(s, text_region{0, 1, -1.0}, false, false);
    // The insertion and the three calls above add three to the counter in total, though the
    // subtracted range 0 to 1 does not reach the caret at 8.
    EXPECT_EQ(s.counter, counter + 3);
    // A copy takes over the counter value as well as the regions.
    region_set copy = region_set_copy(s);
    EXPECT_EQ(copy.counter, s.counter);
    EXPECT_TRUE(region_set_equal(copy, s));
}

TEST(region_set, searches) {
    region_set s = regions_of("[0,2] [4,6] (8,8) [10,14]");
    // A position between two regions gives the index of the later one, and one past the last
    // region gives the size of the set, here 4.
    EXPECT_EQ(region_set_lower_bound(s, 3), 1u);
    EXPECT_EQ(region_set_lower_bound(s, 4), 1u);
    EXPECT_EQ(region_set_lower_bound(s, 15), 4u);
    // The comparison is strict: [4,6] does not end after 6, so the answer for 6 is the caret at 8,
    // while 5 still finds [4,6].
    EXPECT_EQ(region_set_first_ending_after(s, 6), 2u);
    EXPECT_EQ(region_set_first_ending_after(s, 5), 1u);
    // A region may share an end with the one containing it, as 14 does here. [5,7] sticks out past
    // [4,6] and is refused.
    EXPECT_TRUE(region_set_find_containing(s, text_region{11, 14, -1.0}));
    EXPECT_FALSE(region_set_find_containing(s, text_region{5, 7, -1.0}));
    EXPECT_TRUE(region_set_any_touching(s, text_region{7, 7, -1.0}) == false);
    EXPECT_TRUE(region_set_any_touching(s, text_region{2, 3, -1.0}));

    std::vector<bool> bits;
    auto probes = parse_regions("(1,1) [2,3] (7,7) [8,9] [9,10] [15,20]");
    // Yields one bit per probe, in probe order. [2,3] and [9,10] count because they meet a region
    // at a single point, whereas 7 lies in the gap between 6 and 8.
    EXPECT_EQ(region_set_count_touching(s, probes, &bits), 4u);
    EXPECT_EQ(bits, (std::vector<bool>{true, true, false, true, true, false}));
}

// The regions cover unit cells [p, p + 1); carets cover their point.
struct coverage {
    // One entry for each cell, named by its lower position, so overlapping regions leave no
    // duplicates.
    std::set<int64_t> cells;
    // Only carets that no non-empty region reaches.
    std::set<int64_t> carets;
    bool operator==(const coverage&) const = default;
};

// Builds the model from any list of regions, merged or not. Direction and xpos are left out,
// because the set may change both when it merges.
coverage cover_of(const std::vector<text_region>& regions) {
    coverage c;
    for (const text_region& r : regions)
        for (int64_t p = region_begin(r); p < region_end(r); ++p)
            c.cells.insert(p);
    for (const text_region& r : regions) {
        if (!region_empty(r))
            continue;
        // A caret inside or on either end of a non-empty region disappears, as it does in
        // region_set_add. When a caret joins [0,5] and [5,9] into [0,9] the cells are the same, so
        // the model needs no step for joining.
        bool absorbed = false;
        for (const text_region& m : regions)
            absorbed |= !region_empty(m) && region_begin(m) <= r.a && r.a <= region_end(m);
        if (!absorbed)
            c.carets.insert(r.a);
    }
    return c;
}

// Neighbours must be in order. Two non-empty regions may share an end, but as soon as one of them
// is a caret there has to be a gap, because touching would have merged them.
void expect_invariant(const region_set& s) {
    for (size_t i = 1; i < s.size(); ++i) {
        const text_region &x = s[i - 1], &y = s[i];
        ASSERT_TRUE(region_less(x, y)) << regions_text(s.regions);
        if (region_empty(x) || region_empty(y))
            ASSERT_LT(region_end(x), region_begin(y)) << regions_text(s.regions);
        else
            ASSERT_LE(region_end(x), region_begin(y)) << regions_text(s.regions);
    }
}

TEST(region_set, random_adds_keep_the_invariant_and_cover_the_union) {
    const uint32_t seed = test_seed("region set adds");
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    for (int round = 0; round < 300; ++round) {
        region_set s;
        std::vector<text_region> added;
        int count = 1 + static_cast<int>(random() % 12);
        for (int i = 0; i < count; ++i) {
            // About a third are carets. The others end up to four positions either side of a,
            // which gives short regions in both directions, some with a negative end.
            int64_t a = random() % 40, b = random() % 3 == 0 ? a : a + int64_t(random() % 9) - 4;
            added.push_back(text_region{a, b, -1.0});
            region_set_add(s, added.back());
            expect_invariant(s);
            // A failed ASSERT leaves only the helper it is in, so the test has to look for it and
            // stop itself.
            if (HasFatalFailure())
                return;
        }
        // Compares the merged set with the raw list of everything added, which must cover the same
        // cells and carets.
        ASSERT_TRUE(cover_of(s.regions) == cover_of(added))
            << "added " << regions_text(added) << " gave " << regions_text(s.regions);
    }
}

} // namespace

// Moving a set once for insertions at many positions ends where inserting at each, the last first,
// does: sorted and unsorted sets, carets at and between the positions, reversed regions, stay.
TEST(region_set, insertions_at_many_positions_move_as_one_at_a_time) {
    std::mt19937 random(test_seed("region set batched insertions"));
    for (int round = 0; round < 400; ++round) {
        // The regions are pushed in directly, without region_set_add, so they may overlap, repeat
        // or be out of order.
        region_set s;
        const int count = int(random() % 8);
        for (int i = 0; i < count; ++i) {
            const int64_t a = int64_t(random() % 40);
            const int64_t b = random() % 3 == 0 ? a : int64_t(random() % 40);
            s.regions.push_back(text_region{a, b, random() % 2 ? 3.0 : -1.0});
        }
        // Half of the rounds are sorted by begin, so both ordered and unordered input reach the
        // batched call.
        if (random() % 2)
            std::sort(s.regions.begin(), s.regions.end(), [](const text_region& x, const text_region& y) {
                return region_begin(x) < region_begin(y);
            });
        // The set makes the positions distinct and ascending. One to six are drawn, and they can
        // go up to 44, past the last possible region end at 39.
        std::set<int64_t> picked;
        for (int i = int(random() % 6); i >= 0; --i)
            picked.insert(int64_t(random() % 45));
        const std::vector<int64_t> positions(picked.begin(), picked.end());
        const int64_t len = 1 + int64_t(random() % 3);
        const bool stay = random() % 2;
        const bool clear = random() % 2;
        region_set one_by_one = s;
        // Working from the last position back keeps the earlier positions valid. With 2 characters
        // at 3 and 10, the point 12 moves to 14 and then to 16; going forward, the second position
        // would already have moved to 12.
        for (size_t i = positions.size(); i-- > 0;)
            region_set_adjust_insert(one_by_one, positions[i], len, stay, clear);
        region_set at_once = s;
        region_set_adjust_inserts(at_once, positions, len, stay, clear);
        // The text form leaves out xpos, so that is compared separately below. Equal texts also
        // mean equal sizes, which the indexing relies on.
        ASSERT_EQ(regions_text(at_once.regions), regions_text(one_by_one.regions)) << "round " << round;
        for (size_t i = 0; i < at_once.size(); ++i)
            ASSERT_EQ(at_once[i].xpos, one_by_one[i].xpos) << "round " << round << " region " << i;
    }
}
