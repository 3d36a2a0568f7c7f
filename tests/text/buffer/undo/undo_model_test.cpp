// Seeded random histories of typing, edits, caret and selection changes, undo, redo and their
// soft forms, over two selections and a snippet mirror. Undoing everything must give back the
// first text, selections and mirrors, redoing everything the last ones, and the dirty flag must
// follow. A soft undo followed by a soft redo must change nothing.
#include "text/buffer/support/buffer_fixture.h"
#include "text/buffer/support/typing.h"
#include "text/storage/support/test_seed.h"

#include <gtest/gtest.h>

namespace {

// Everything that undo has to restore, taken as one value. Equality covers the mirrors in full,
// which describe does not.
struct state {
    std::u32string text;
    std::vector<std::pair<int64_t, int64_t>> a;
    std::vector<std::pair<int64_t, int64_t>> b;
    std::vector<snippet_mirror> mirrors;
    bool operator==(const state&) const = default;
};

// Keeps the order of a and b, so a reversed region differs from a forward one. The third field of
// a region is left out of the comparison.
std::vector<std::pair<int64_t, int64_t>> undo_pairs(const region_set& s) {
    std::vector<std::pair<int64_t, int64_t>> out;
    for (const text_region& r : s.regions)
        out.emplace_back(r.a, r.b);
    return out;
}

// Makes a failed comparison readable. Mirrors appear as a count alone, so equal descriptions do
// not prove equal states.
std::string describe(const state& s) {
    std::string out = utf32_to_utf8(u32_range(s.text)) + " |";
    for (auto [a, b] : s.a)
        out += " " + std::to_string(a) + "-" + std::to_string(b);
    out += " |";
    for (auto [a, b] : s.b)
        out += " " + std::to_string(a) + "-" + std::to_string(b);
    out += " | mirrors " + std::to_string(s.mirrors.size());
    return out;
}

// The base class builds the buffer before these members are initialized, which lets both
// selections be added to it here. Time moves only when a test advances the clock, so merging does
// not depend on how fast the test runs.
struct history_fixture : buffer_fixture {
    manual_tick_clock clock{5000};
    SP<TextBufferSelection> a = buffer->add_selection();
    SP<TextBufferSelection> b = buffer->add_selection();

    // The history is cleared before the mirror is added, so a test starts with nothing to undo.
    history_fixture() : buffer_fixture(U"name = NAME;\nlet x = 1;\n") {
        buffer->set_clock(clock);
        buffer->clear_undo();
        // The field "name" mirrored upper-cased into "NAME".
        buffer->add_mirror({0, 4, -1.0}, {7, 11, -1.0}, utf32_regex::compile(u32_range(U".*"), 0), U"\\U$0",
                           utf32_regex::format_all | utf32_regex::first_only, false);
    }
    state now() {
        return state{text(), undo_pairs(a->regions()), undo_pairs(b->regions()), buffer->mirrors()};
    }

    // Gives one to three regions. About a third get a separately drawn end, which may lie before
    // the start, and the others are carets.
    region_set random_regions(std::mt19937& rng) {
        region_set out;
        const int n = 1 + int(rng() % 3);
        for (int i = 0; i < n; ++i) {
            const int64_t p = int64_t(rng() % uint64_t(buffer->size() + 1));
            const int64_t q = rng() % 3 == 0 ? int64_t(rng() % uint64_t(buffer->size() + 1)) : p;
            region_set_add(out, text_region{p, q, -1.0});
        }
        return out;
    }
};

TEST(undo_model, undo_all_and_redo_all_restore_every_state) {
    const uint32_t seed = test_seed("undo_model");
    std::mt19937 rng(seed);
    // The quote, backslash, tab and line feed must be escaped in the typing command's JSON, and
    // the last three letters take more than one byte in UTF-8.
    const std::u32string alphabet = U"ab \n\"\\\tżé";
    for (int round = 0; round < 40; ++round) {
        history_fixture f;
        const state initial = f.now();
        for (int step = 0; step < 60; ++step) {
            SCOPED_TRACE("seed " + std::to_string(seed) + " round " + std::to_string(round) + " step " +
                         std::to_string(step));
            // Steps of 0 to 899 let some typing fall close enough together to merge and some not.
            f.clock.advance(int64_t(rng() % 900));
            const int64_t n = f.buffer->size();
            const int64_t p = int64_t(rng() % uint64_t(n + 1));
            // q is cut at the end of the text and may equal p, so deletes and replacements of
            // nothing occur as well.
            const int64_t q = std::min<int64_t>(n, p + int64_t(rng() % 4));
            switch (rng() % 11) {
            case 0:
            case 1:
                type_into(*f.buffer, *f.a, random_text(rng, alphabet, 3));
                break;
            case 2:
                f.buffer->begin_edit("delete");
                f.erase(p, q);
                f.buffer->end_edit(nullptr, false, false);
                break;
            case 3:
                f.buffer->begin_edit("replace");
                f.replace(p, q, random_text(rng, alphabet, 3));
                f.buffer->end_edit(nullptr, false, false);
                break;
            case 4:
                move_carets(*f.buffer, *f.a, {p, q});
                break;
            case 5:
                f.buffer->begin_edit("select_all_b");
                f.b->regions() = f.random_regions(rng);
                f.buffer->end_edit(nullptr, false, false);
                break;
            case 6:
                f.buffer->undo(nullptr);
                break;
            case 7:
                f.buffer->redo(nullptr);
                break;
            case 8:
                f.buffer->soft_undo(nullptr);
                break;
            case 9:
                f.buffer->soft_redo(nullptr);
                break;
            case 10: {
                const state before = f.now();
                // With nothing to undo, the soft undo does nothing, and a soft redo after it would
                // step forward to a newer state. The pair is therefore compared only when there
                // was something to take back.
                const bool could = !f.buffer->undo_history().empty() || !f.buffer->parked_history().empty();
                f.buffer->soft_undo(nullptr);
                if (could) {
                    f.buffer->soft_redo(nullptr);
                    ASSERT_EQ(describe(f.now()), describe(before));
                }
                break;
            }
            }
            // Whichever action ran, no group may be left open, or the next step would be nested in
            // it.
            ASSERT_EQ(f.buffer->edit_depth(), 0);
        }
        // Redo what is left, so the last state is the end of the history.
        while (!f.buffer->redo_history().empty())
            f.buffer->soft_redo(nullptr);
        const state last = f.now();
        const bool dirty = f.buffer->is_dirty();
        // Parked caret moves are kept apart from the undo history, so both must be empty before
        // the first state is reached.
        while (!f.buffer->undo_history().empty() || !f.buffer->parked_history().empty())
            f.buffer->soft_undo(nullptr);
        ASSERT_EQ(describe(f.now()), describe(initial)) << "seed " << seed << " round " << round;
        // The descriptions are compared first for a readable message; this check also compares the
        // contents of the mirrors.
        ASSERT_TRUE(f.now() == initial);
        ASSERT_FALSE(f.buffer->is_dirty());
        while (!f.buffer->redo_history().empty())
            f.buffer->soft_redo(nullptr);
        ASSERT_EQ(describe(f.now()), describe(last)) << "seed " << seed << " round " << round;
        ASSERT_TRUE(f.now() == last);
        // The way back to the end must also restore the dirty flag noted there.
        ASSERT_EQ(f.buffer->is_dirty(), dirty);
    }
}

TEST(undo_model, typing_in_a_field_rewrites_its_mirror_and_one_undo_restores_both) {
    history_fixture f;
    // The first group writes the fresh mirror.
    move_carets(*f.buffer, *f.a, {4});
    // The rewrite gives the same "NAME", so the text stays as it was and the mirror is merely no
    // longer dirty.
    EXPECT_EQ(f.text(), U"name = NAME;\nlet x = 1;\n");
    ASSERT_EQ(f.buffer->mirrors().size(), 1u);
    EXPECT_FALSE(f.buffer->mirrors()[0].dirty);
    const state before = f.now();
    // The open outer group makes the typing's own groups nested ones.
    f.buffer->begin_edit("outer");
    type_into(*f.buffer, *f.a, U"Ab");
    // Nested groups do not rewrite; the outermost end does.
    EXPECT_EQ(f.text(), U"nameAb = NAME;\nlet x = 1;\n");
    f.buffer->end_edit(nullptr, true, false);
    EXPECT_EQ(f.text(), U"nameAb = NAMEAB;\nlet x = 1;\n");
    // Two characters typed in the field push the copy from 7 to 9, and "NAMEAB" is six long, so it
    // ends at 15.
    EXPECT_EQ(f.buffer->mirrors()[0].mirror.a, 9);
    EXPECT_EQ(f.buffer->mirrors()[0].mirror.b, 15);
    EXPECT_EQ(f.a->regions()[0].b, 6);
    // The typing and the rewrite of the copy belong to one group, so one undo takes back both.
    f.buffer->undo(nullptr);
    EXPECT_EQ(describe(f.now()), describe(before));
    f.buffer->redo(nullptr);
    EXPECT_EQ(f.text(), U"nameAb = NAMEAB;\nlet x = 1;\n");
    // Editing the copy by hand ends the mirror.
    f.buffer->begin_edit("delete");
    // Position 10 lies inside the copy at 9-15.
    f.erase(10, 11);
    f.buffer->end_edit();
    EXPECT_TRUE(f.buffer->mirrors().empty());
}

} // namespace
