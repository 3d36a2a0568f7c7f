/*
 * Checks the modification tracker, which describes an edited text as a chain of segments: spans of
 * a reference text, and inserted characters. Edits go through tracked_text, which changes a plain
 * string and tells the tracker of the same change, so the two can be compared after every step.
 * The free helpers print the segments, rebuild the text from them, apply revert records and check
 * the chain's shape. One seeded random test runs these helpers over many histories, and the tests
 * after it pin down small cases worked by hand. The tracker is reset with the reference's length
 * alone, so the helpers need the same reference passed in again.
 */
#include "text/buffer/support/tracked_text.h"
#include "text/storage/support/test_seed.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Reference spans print as start-end with the end exclusive, insertions as a plus and their
// length. One character inserted at 5 of ten gives "0-5 +1 5-10", and a deletion shows as a gap,
// as in "0-3 6-10".
std::string segments_text(const modification_tracker& t) {
    std::string out;
    for (size_t i = 0; i < t.segment_count(); ++i) {
        const tracker_segment& s = t.segment_at(i);
        if (s.is_inserted())
            out += "+" + std::to_string(s.chars.size());
        else
            out += std::to_string(s.ref_start) + "-" + std::to_string(s.ref_end());
        out += i + 1 < t.segment_count() ? " " : "";
    }
    return out;
}

// Joins inserted characters and slices of the reference in segment order. The result equals the
// edited text when no segment is lost, misplaced or of the wrong length.
std::u32string rebuilt(const modification_tracker& t, const std::u32string& reference) {
    std::u32string out;
    for (size_t i = 0; i < t.segment_count(); ++i) {
        const tracker_segment& s = t.segment_at(i);
        out += s.is_inserted() ? s.chars : reference.substr(size_t(s.ref_start), size_t(s.ref_length));
    }
    return out;
}

// Applies the revert records to a copy of the text and does not tell the tracker, so a test can go
// on editing afterwards. An empty region list stands for the whole text.
std::u32string reverted(modification_tracker& t, std::u32string text, std::vector<text_region> regions = {}) {
    if (regions.empty())
        regions = {text_region{0, int64_t(text.size()), -1.0}};
    std::vector<revert_record> records = t.revert_records(regions);
    // The records' regions are positions in the text before any revert. Going from last to first
    // keeps the earlier ones valid when a replacement changes the length.
    for (size_t i = records.size(); i-- > 0;) {
        const revert_record& r = records[i];
        text.replace(size_t(r.region.a), size_t(r.region.b - r.region.a), r.text);
    }
    return text;
}

// Checks the shape of the segment chain and of the store of erased text. A failed ASSERT returns
// from this helper but not from its caller, which has to look for the failure itself.
void expect_invariants(const modification_tracker& t, const std::u32string& reference) {
    int64_t ref_end = 0;
    for (size_t i = 0; i < t.segment_count(); ++i) {
        const tracker_segment& s = t.segment_at(i);
        ASSERT_GT(s.length(), 0) << "empty segment " << i;
        if (i == 0)
            continue;
        const tracker_segment& prev = t.segment_at(i - 1);
        // Two insertions side by side must have become one segment: "+2 +2" has to read "+4".
        ASSERT_FALSE(s.is_inserted() && prev.is_inserted()) << "inserted neighbours at " << i;
        // Reference neighbours may stand side by side when something was deleted between them.
        // "0-3 6-10" is right, while "0-3 3-10" should have been joined to "0-10".
        if (!s.is_inserted() && !prev.is_inserted()) {
            ASSERT_NE(prev.ref_end(), s.ref_start) << "unmerged reference neighbours at " << i;
        }
    }
    // A second pass that skips insertions, so spans on both sides of one are compared too. A start
    // equal to the previous end is fine here, as in "0-5 +1 5-10".
    for (size_t i = 0; i < t.segment_count(); ++i) {
        const tracker_segment& s = t.segment_at(i);
        if (s.is_inserted())
            continue;
        ASSERT_GE(s.ref_start, ref_end) << "reference spans out of order at " << i;
        ref_end = s.ref_end();
    }
    ASSERT_LE(ref_end, int64_t(reference.size()));
    // Starting at -1 lets the first piece begin at 0. The strict comparison then asks for a gap:
    // after a piece at 3 of three characters, the next may start at 7 but not at 6, where it
    // should have been joined.
    int64_t last_end = -1;
    for (const auto& [position, chars] : t.store().pieces()) {
        ASSERT_FALSE(chars.empty());
        ASSERT_GT(position, last_end) << "store pieces touch or overlap at " << position;
        ASSERT_EQ(chars, reference.substr(size_t(position), chars.size())) << "store differs at " << position;
        last_end = position + int64_t(chars.size());
    }
}

// The slow, plain answer that find_segment is compared with: the first segment whose end reaches
// p. In "0-5 +1 5-10" the ends are 5, 6 and 11, so position 5 gives segment 0, 6 gives 1 and 12
// gives the segment count, 3.
size_t linear_find(const modification_tracker& t, int64_t p) {
    int64_t end = 0;
    for (size_t i = 0; i < t.segment_count(); ++i) {
        end += t.segment_at(i).length();
        if (end >= p)
            return i;
    }
    return t.segment_count();
}

// With three different characters, inserted text often equals text erased nearby, which is where
// joining segments gets hard. The modulus 3 also leaves out the literal's terminating zero.
std::u32string random_ab_text(std::mt19937& random, size_t max_length) {
    static const char32_t alphabet[] = U"ab\n";
    std::u32string out(random() % (max_length + 1), U'a');
    for (char32_t& c : out)
        c = alphabet[random() % 3];
    return out;
}

TEST(modification_tracker, random_edits_rebuild_the_text_and_revert_to_the_reference) {
    const uint32_t seed = test_seed("modification tracker edits");
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    for (int round = 0; round < 250; ++round) {
        const std::u32string reference = random_ab_text(random, 24);
        tracked_text doc(reference);
        for (int step = 0; step < 25; ++step) {
            int64_t size = int64_t(doc.text.size());
            // p may be the end of the text, where n is cut to 0 and erase returns without telling
            // the tracker.
            int64_t p = int64_t(random() % uint32_t(size + 1));
            int64_t n = std::min<int64_t>(size - p, random() % 5);
            switch (random() % 3) {
            case 0:
                // The added "a" keeps this insertion from being empty.
                doc.insert(p, random_ab_text(random, 3) + U"a");
                break;
            case 1:
                doc.erase(p, n);
                break;
            default:
                // The erased length and the new text can both be empty here, so the tracker also
                // hears of insertions of nothing.
                doc.replace(p, n, random_ab_text(random, 3));
                break;
            }
            SCOPED_TRACE("round " + std::to_string(round) + " step " + std::to_string(step) + ": " +
                         segments_text(doc.tracker));
            ASSERT_EQ(rebuilt(doc.tracker, reference), doc.text);
            expect_invariants(doc.tracker, reference);
            // Stops the test after a failure inside expect_invariants, which could return only
            // from itself.
            if (HasFatalFailure())
                return;
            ASSERT_EQ(reverted(doc.tracker, doc.text), reference);
            for (int probe = 0; probe < 4; ++probe) {
                // q runs to one past the end of the text, where both searches must give the
                // segment count.
                int64_t q = int64_t(random() % uint32_t(doc.text.size() + 2));
                ASSERT_EQ(doc.tracker.find_segment(q), linear_find(doc.tracker, q)) << "position " << q;
            }
            std::vector<int32_t> kinds = doc.tracker.line_kinds(doc.lines());
            ASSERT_EQ(kinds.size(), doc.lines().size());
            if (!doc.tracker.has_modifications(int64_t(doc.text.size()))) {
                for (int32_t k : kinds)
                    ASSERT_EQ(k, modification_none);
            }
        }
        // Reverting line by line (each line with its line feed) joins records across the regions'
        // walks and must give the same reference.
        std::vector<text_region> lines = doc.lines();
        // Stretches each line over its line feed, so the regions together cover the text without
        // gaps. The last line has none and keeps its end: "a\nb" gives 0-2 and 2-3.
        for (text_region& line : lines)
            line.b += line.b < int64_t(doc.text.size()) ? 1 : 0;
        ASSERT_EQ(reverted(doc.tracker, doc.text, lines), reference);
        // Reverting through the tracker itself brings the reference back and keeps it consistent.
        std::vector<revert_record> records =
            doc.tracker.revert_records({text_region{0, int64_t(doc.text.size()), -1.0}});
        // These edits go through doc, so the tracker follows them, again from last to first.
        for (size_t i = records.size(); i-- > 0;)
            doc.replace(records[i].region.a, records[i].region.b - records[i].region.a, records[i].text);
        ASSERT_EQ(doc.text, reference);
        ASSERT_EQ(rebuilt(doc.tracker, reference), reference);
        expect_invariants(doc.tracker, reference);
    }
}

TEST(modification_tracker, typing_and_erasing_back_leaves_no_modification) {
    tracked_text doc(U"0123456789");
    doc.insert(5, U"x");
    EXPECT_EQ(segments_text(doc.tracker), "0-5 +1 5-10");
    doc.erase(5, 1);
    EXPECT_EQ(segments_text(doc.tracker), "0-10");
    EXPECT_FALSE(doc.tracker.has_modifications(10));

    // Putting back exactly the erased characters must close the gap and leave no insertion behind.
    doc.erase(3, 3);
    EXPECT_EQ(segments_text(doc.tracker), "0-3 6-10");
    doc.insert(3, U"345");
    EXPECT_EQ(segments_text(doc.tracker), "0-10");

    doc.erase(3, 3);
    // The characters come back one at a time, at 3, 4 and 5, each just before the "6". The gap
    // must shrink from the left until the two spans join.
    for (char32_t c : std::u32string(U"345"))
        doc.insert(int64_t(doc.text.find(U'6')), std::u32string(1, c));
    EXPECT_EQ(segments_text(doc.tracker), "0-10");
    EXPECT_FALSE(doc.tracker.has_modifications(10));

    // The second insertion starts where the first ends, at 6, so both become one segment of four.
    doc.insert(4, U"ab");
    doc.insert(6, U"cd");
    EXPECT_EQ(segments_text(doc.tracker), "0-4 +4 4-10");
    EXPECT_TRUE(doc.tracker.has_modifications(14));
}

TEST(modification_tracker, line_kinds_of_insertions_replacements_and_deletions) {
    struct row {
        const char32_t* reference;
        void (*edit)(tracked_text&);
        std::vector<int32_t> kinds;
    };
    // Each line has one kind, including the empty line after the last line feed, so "a\nx\ny\nb\n"
    // needs five. A deleted whole line marks the line that follows it, here "c"; erasing "\nb"
    // marks the "a" it was joined to.
    const row rows[] = {
        {U"a\nb\n", [](tracked_text& d) { d.insert(2, U"x\ny\n"); }, {0, 3, 4, 0, 0}},
        {U"a\nb\n", [](tracked_text& d) { d.replace(2, 1, U"x"); }, {0, 1, 0}},
        {U"a\nb\nc\n", [](tracked_text& d) { d.erase(2, 2); }, {0, 5, 0}},
        {U"a\nb\n", [](tracked_text& d) { d.erase(1, 2); }, {6, 0}},
        {U"a\nb\n", [](tracked_text&) {}, {0, 0, 0}},
    };
    for (const row& r : rows) {
        // Building the string from two iterators narrows every character, which loses nothing
        // because the references are ASCII.
        SCOPED_TRACE(std::string(r.reference, r.reference + std::char_traits<char32_t>::length(r.reference)));
        tracked_text doc(r.reference);
        r.edit(doc);
        EXPECT_EQ(doc.tracker.line_kinds(doc.lines()), r.kinds);
    }
}

TEST(modification_tracker, a_revert_record_restores_a_deletion_with_the_run_before_it) {
    tracked_text doc(U"abcdef");
    doc.insert(2, U"XY");
    doc.erase(4, 2);
    ASSERT_EQ(doc.text, U"abXYef");
    // The region touches just the "X", yet the record covers the whole run "XY" at 2-4 and brings
    // back the "cd" deleted right after it.
    std::vector<revert_record> records = doc.tracker.revert_records({text_region{2, 3, -1.0}});
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].region.a, 2);
    EXPECT_EQ(records[0].region.b, 4);
    EXPECT_EQ(records[0].text, U"cd");

    // Two separate deletions of the same text are both restored.
    tracked_text twice(U"xa-ya-za");
    // Erasing from the back keeps the positions 4 and 1 as they were in the first text.
    twice.erase(7, 1);
    twice.erase(4, 1);
    twice.erase(1, 1);
    ASSERT_EQ(twice.text, U"x-y-z");
    EXPECT_EQ(reverted(twice.tracker, twice.text), U"xa-ya-za");
}

TEST(modification_tracker, nearest_change_in_either_direction) {
    tracked_text doc(U"0123456789");
    doc.insert(2, U"x");
    doc.insert(7, U"y");
    // The text is now "01x2345y6789", with changes at 2-3 and 7-8. The result "0-0" means there is
    // no change in that direction.
    auto near = [&](int64_t p, bool forward) {
        text_region r = doc.tracker.changed_region_near(p, forward);
        return std::to_string(r.a) + "-" + std::to_string(r.b);
    };
    // A position on a boundary belongs to the segment before it.
    EXPECT_EQ(near(0, true), "2-3");
    EXPECT_EQ(near(3, true), "2-3");
    EXPECT_EQ(near(4, true), "7-8");
    EXPECT_EQ(near(8, true), "7-8");
    // The search does not wrap around: nothing lies after 9 going forward, nor before 1 going
    // backward.
    EXPECT_EQ(near(9, true), "0-0");
    EXPECT_EQ(near(12, false), "7-8");
    EXPECT_EQ(near(6, false), "2-3");
    EXPECT_EQ(near(1, false), "0-0");
    tracked_text empty(U"");
    EXPECT_EQ(empty.tracker.changed_region_near(0, true).b, 0);
}

// The limit itself, 1048576, still counts as allowed. With the first argument set, tracking is
// active although the second is off.
TEST(modification_tracker, tracking_stops_above_the_size_limit) {
    EXPECT_TRUE(modification_tracking_active(false, true, 1048576));
    EXPECT_FALSE(modification_tracking_active(false, true, 1048577));
    EXPECT_TRUE(modification_tracking_active(true, false, 0));
    EXPECT_FALSE(modification_tracking_active(false, false, 10));
}

} // namespace
