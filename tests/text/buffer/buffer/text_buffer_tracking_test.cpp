// The modification tracker fed by the buffer's edits: after each seeded edit its segments rebuild
// the buffer's text and equal those of a tracker fed the same edits directly; reverting through the
// buffer gives the reference back.
#include "text/buffer/support/buffer_fixture.h"
#include "text/buffer/support/tracked_text.h"
#include "text/storage/support/test_seed.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace {

// Each segment, at its running start, holds what the buffer shows there: its inserted characters or
// its span of the reference. Answers the first segment that differs, or -1.
int64_t first_segment_unlike_text(const modification_tracker& t, TextBuffer& buffer,
                                  const std::u32string& reference) {
    int64_t start = 0;
    for (size_t i = 0; i < t.segment_count(); ++i) {
        const tracker_segment& s = t.segment_at(i);
        const std::u32string shown = buffer.substr({start, start + s.length(), -1.0});
        if (shown !=
            (s.is_inserted() ? s.chars : reference.substr(size_t(s.ref_start), size_t(s.ref_length))))
            return int64_t(i);
        start += s.length();
    }
    // Matching segments are not enough: if their lengths add up to less or more than the buffer's
    // size, the answer is the segment count, one past the last index, so uncovered text still
    // counts as a difference.
    return start == buffer.size() ? -1 : int64_t(t.segment_count());
}

// Compares the cut into segments, not just the text it yields: one span of the reference and the
// same span held as two pieces are unequal. Reference positions count only for segments that are
// not inserted.
bool same_segments(const modification_tracker& x, const modification_tracker& y) {
    if (x.segment_count() != y.segment_count())
        return false;
    for (size_t i = 0; i < x.segment_count(); ++i) {
        const tracker_segment& s = x.segment_at(i);
        const tracker_segment& t = y.segment_at(i);
        if (s.kind != t.kind || s.chars != t.chars ||
            (!s.is_inserted() && (s.ref_start != t.ref_start || s.ref_length != t.ref_length)))
            return false;
    }
    return true;
}

// The tab matters because half the rounds, on average, translate tabs to spaces, and the newlines
// make edits split and join lines.
const std::u32string tracking_alphabet = U"ab\n\t x";

TEST(text_buffer_tracking, buffer_edits_feed_the_tracker_and_revert_to_the_reference) {
    const uint32_t seed = test_seed("text_buffer_tracking");
    std::mt19937 rng(seed);
    for (int round = 0; round < 60; ++round) {
        const std::u32string reference = random_text(rng, tracking_alphabet, 30);
        buffer_fixture f(reference);
        f.buffer->set_reference();
        f.buffer->settings.translate_tabs_to_spaces = rng() % 2;
        tracked_text direct(reference);
        for (int step = 0; step < 30; ++step) {
            // The seed, round and step go into each failure message, which is enough to find the
            // failing edit again.
            SCOPED_TRACE("seed " + std::to_string(seed) + " round " + std::to_string(round) + " step " +
                         std::to_string(step));
            const int64_t size = f.buffer->size();
            // The modulus is size + 1, so the end of the text is a valid position and an empty
            // buffer does not divide by zero. The range is at most 4 long and clipped: with size
            // 10, a = 8 and a draw of 4, b is 10, not 12.
            const int64_t a = int64_t(rng() % uint64_t(size + 1));
            const int64_t b = std::min(size, a + int64_t(rng() % 5));
            const size_t groups = f.buffer->undo_history().size();
            switch (rng() % 3) {
            case 0:
                f.insert(a, random_text(rng, tracking_alphabet, 4), rng() % 2);
                break;
            case 1:
                f.erase(a, b);
                break;
            default:
                f.replace(a, b, random_text(rng, tracking_alphabet, 4), rng() % 2);
                break;
            }
            // An edit that changes nothing, such as erasing an empty range when a equals b,
            // records no undo group. Reading the top group then would feed the previous edit to
            // the direct tracker a second time.
            if (f.buffer->undo_history().size() == groups)
                continue;
            // The undo record holds the removed characters, and begin to end spans what replaced
            // them. Replacing 2 characters at 5 by 3 gives begin 5, end 8 and 2 stored characters.
            // The new text is read back from the buffer rather than taken from the arguments,
            // since tab translation may have changed it.
            const undo_edit& edit = f.buffer->undo_history().top()->edits.back();
            direct.replace(edit.begin, int64_t(edit.characters.unpack().size()),
                           f.buffer->substr({edit.begin, edit.end}));
            const std::u32string text = f.text();
            ASSERT_EQ(direct.text, text);
            ASSERT_EQ(first_segment_unlike_text(f.buffer->tracker(), *f.buffer, reference), -1);
            ASSERT_TRUE(same_segments(f.buffer->tracker(), direct.tracker));
        }
        // The records applied last first through the buffer itself restore the reference.
        const std::vector<revert_record> records =
            f.buffer->tracker().revert_records({text_region{0, f.buffer->size(), -1.0}});
        // All regions were computed against the text before the first revert, so working from the
        // back keeps a length change from shifting the regions still to come. The decrement sits
        // in the condition so that index 0 is reached and an empty list runs no step.
        for (size_t i = records.size(); i-- > 0;) {
            text_region r = records[i].region;
            f.buffer->replaceCharacters(r, u32_range(records[i].text), true);
        }
        ASSERT_EQ(f.text(), reference);
        ASSERT_EQ(first_segment_unlike_text(f.buffer->tracker(), *f.buffer, reference), -1);
    }
}

TEST(text_buffer_tracking, line_kinds_after_buffer_edits) {
    struct row {
        const char* name;
        std::u32string reference;
        std::function<void(buffer_fixture&)> edit;
        std::vector<int32_t> kinds;
    };
    // In the first row the text becomes a, x, y, b and an empty last line: the first inserted line
    // is kind 3, the next one 4. A deletion marks a neighbour that survived: erasing "b\n" gives 5
    // to the line after the gap, while erasing "\nb" gives 6 to the line before it.
    const row rows[] = {
        {"inserted lines", U"a\nb\n", [](buffer_fixture& f) { f.insert(2, U"x\ny\n"); }, {0, 3, 4, 0, 0}},
        {"replaced line", U"a\nb\n", [](buffer_fixture& f) { f.replace(2, 3, U"x"); }, {0, 1, 0}},
        {"deleted line before", U"a\nb\nc\n", [](buffer_fixture& f) { f.erase(2, 4); }, {0, 5, 0}},
        {"deleted line after", U"a\nb\n", [](buffer_fixture& f) { f.erase(1, 3); }, {6, 0}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        buffer_fixture f(r.reference);
        f.buffer->set_reference();
        r.edit(f);
        std::vector<text_region> lines;
        // Line ends exclude the newline, hence the step of end + 1. The size check comes after the
        // push, so text ending in a newline yields a last empty line: "a\nx\n" gives {0, 1}, {2,
        // 3} and {4, 4}, which is why the expected kinds end in an extra 0.
        for (int64_t start = 0;;) {
            const int64_t end = f.buffer->line_end(start);
            lines.push_back(text_region{start, end, -1.0});
            if (end >= f.buffer->size())
                break;
            start = end + 1;
        }
        EXPECT_EQ(f.buffer->tracker().line_kinds(lines), r.kinds);
    }
}

} // namespace
