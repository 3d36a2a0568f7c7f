// Random edits through the buffer against a plain model: the text, every caret of two selections,
// three keyed region sets, change_count, the recorded undo edit and the notifications, each after
// every edit. The shifting rules are written out again here, apart from the region-set code; and
// typing at many carets at once against typing at one after another.
#include "text/buffer/regions/region_set.h"
#include "text/buffer/support/buffer_fixture.h"
#include "text/buffer/support/region_text.h"
#include "text/storage/support/test_seed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

// A pair of positions as the buffer's regions hold them: equal ends make a caret, and b below a is
// a reversed region whose direction the shifting rules must keep.
struct span {
    int64_t a;
    int64_t b;
    bool operator==(const span&) const = default;
};
using spans = std::vector<span>;

// Insertion of len at pos: text at a region's begin pushes it, at its end stays outside; a caret
// at pos moves unless stay.
void model_insert(spans& s, int64_t pos, int64_t len, bool stay) {
    // Spans are changed in place and none is merged or dropped here; only an erasure can bring two
    // together.
    for (span& r : s) {
        if (r.a == r.b) {
            // With len 2, a caret at 5 goes to 7 for an insertion at 5, and stays at 5 when stay
            // is set. An insertion at 4 moves it either way.
            if (pos < r.a || (pos == r.a && !stay))
                r.a = r.b = r.a + len;
            continue;
        }
        // References to the lower and the higher end, whichever member holds them, so that a
        // reversed span comes out reversed.
        int64_t& lo = r.a < r.b ? r.a : r.b;
        int64_t& hi = r.a < r.b ? r.b : r.a;
        const int64_t begin = lo;
        const int64_t end = hi;
        // For the span 3 to 6 and len 2: an insertion at 3 gives 5 to 8, one at 4 gives 3 to 8,
        // and one at 6 leaves 3 to 6.
        if (pos <= begin)
            lo += len;
        if (pos < end)
            hi += len;
    }
}

// Erasure of [from, to]: positions inside collapse to from, later ones move back; a region equal
// to the one kept before it goes.
void model_erase(spans& s, int64_t from, int64_t to) {
    // Erasing from 3 to 8 takes 2 to 2, 5 and 8 to 3, and 9 to 4. Position 8 gives the same answer
    // by either of the last two branches.
    auto move = [&](int64_t p) { return p < from ? p : p <= to ? from : p - (to - from); };
    spans kept;
    // No position is negative, so this start value equals no real span and the first one is kept.
    span last{-1, -1};
    for (span r : s) {
        r = {move(r.a), move(r.b)};
        // Both ends are compared after the move. Carets at 4 and 6 both land on 3 when 3 to 8
        // goes, and one of them is kept.
        if (r == last)
            continue;
        kept.push_back(r);
        last = r;
    }
    s = kept;
}

// A replacement is modelled by its net length change alone: five characters at 3 replaced by two
// give delta -3, which shifts positions as erasing 3 to 6 would. A delta of zero moves nothing.
void model_shift(spans& s, int64_t pos, int64_t delta, bool stay) {
    if (delta > 0)
        model_insert(s, pos, delta, stay);
    else if (delta < 0)
        model_erase(s, pos, pos - delta);
}

// Keeps the two ends and leaves out the region's third value, which the model doesn't follow.
spans spans_of(const region_set& set) {
    spans out;
    for (const text_region& r : set.regions)
        out.push_back({r.a, r.b});
    return out;
}

// Regions are appended in the order given, so the spans must come in ascending, as random_spans
// makes them.
region_set set_of(const spans& s) {
    region_set set;
    for (const span& r : s)
        region_set_push_back(set, text_region{r.a, r.b, -1.0});
    return set;
}

// Expands tabs as the buffer is expected to when it translates them. Without stops each tab
// becomes tab_size spaces; with stops it fills up to the next multiple of tab_size, counted from
// the start of the line. With stops, pos must lie within the model, since the scan reads the
// character before it.
std::u32string model_tabs(const std::u32string& model, int64_t pos, const std::u32string& text,
                          int32_t tab_size, bool stops) {
    int64_t column = 0;
    if (stops) {
        // Walks back to just after the previous line break or to the start of the text; the
        // distance walked is the column in characters.
        int64_t start = pos;
        while (start > 0 && model[size_t(start - 1)] != U'\n')
            --start;
        column = pos - start;
    }
    std::u32string out;
    for (char32_t c : text) {
        if (c == U'\t') {
            // At column 5 with tab_size 4 this is 4 - 1 = 3 spaces; at column 8, already on a
            // stop, it is a full 4.
            const int64_t k = stops ? tab_size - column % tab_size : tab_size;
            out.append(size_t(k), U' ');
            column += k;
        } else {
            out.push_back(c);
            // A line break within the inserted text restarts the column, so tabs after it are
            // measured from the new line.
            column = c == U'\n' ? 0 : column + 1;
        }
    }
    return out;
}

// Sorts 2 * count points and takes them in pairs, so the spans come out ascending. Count is an
// upper limit, but the first span is always kept, so a count of one or more gives at least one.
spans random_spans(std::mt19937& rng, int64_t size, int count, bool carets) {
    std::vector<int64_t> points;
    for (int i = 0; i < 2 * count; ++i)
        points.push_back(std::uniform_int_distribution<int64_t>(0, size)(rng));
    std::sort(points.begin(), points.end());
    spans out;
    for (int i = 0; i < count; ++i) {
        const int64_t x = points[size_t(2 * i)];
        const int64_t y = carets ? x : points[size_t(2 * i + 1)];
        // A span starting at or before the end of the last one kept is skipped, which keeps them
        // strictly apart. From the points 2, 4, 4, 7 only 2 to 4 survives.
        if (!out.empty() && std::max(out.back().a, out.back().b) >= x)
            continue;
        out.push_back(rng() % 2 ? span{x, y} : span{y, x});
    }
    return out;
}

// Holds tabs and line breaks for the column rules, comment and string marks for the lexer, and two
// characters that take more than one unit in UTF-8, one of them also in UTF-16.
const std::u32string alphabet = U"ab c\t\n/*x`?<>!\U0001F600\u00e9";

TEST(text_buffer_model, random_edits_keep_text_carets_and_keyed_regions_in_step) {
    const uint32_t seed = test_seed("text_buffer_model");
    std::mt19937 rng(seed);
    buffer_fixture f(U"start\n\tline two\nthree /* c */ x\n");
    TextBuffer& buffer = *f.buffer;
    std::u32string model = f.text();

    SP<TextBufferSelection> first = buffer.add_selection();
    SP<TextBufferSelection> second = buffer.add_selection();
    spans first_model = random_spans(rng, int64_t(model.size()), 5, true);
    spans second_model = random_spans(rng, int64_t(model.size()), 4, false);
    first->regions() = set_of(first_model);
    second->regions() = set_of(second_model);
    // Only the addresses serve as keys; the values are not read.
    const int keys[3] = {};
    spans keyed_model[3];
    for (int k = 0; k < 3; ++k) {
        keyed_model[k] = random_spans(rng, int64_t(model.size()), 3 + k, k == 2);
        buffer.set_regions(&keys[k], set_of(keyed_model[k]));
    }
    recording_listener listener;
    listener.listen(buffer);

    // Expected totals, taken after the setup and raised below by one for each accepted edit.
    int32_t changes = buffer.change_count;
    size_t groups = buffer.undo_history().size();
    for (int step = 0; step < 400; ++step) {
        SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step));
        buffer.settings.translate_tabs_to_spaces = rng() % 2;
        buffer.settings.use_tab_stops = rng() % 2;
        buffer.read_only = rng() % 16 == 0;
        const int64_t size = int64_t(model.size());
        const int kind = int(rng() % 3);
        const bool literal = rng() % 2;
        std::u32string text = random_text(rng, alphabet, 6);
        // The range reaches two past either end of the text, so that out-of-range positions come
        // up too.
        int64_t a = std::uniform_int_distribution<int64_t>(-2, size + 2)(rng);
        int64_t b = std::uniform_int_distribution<int64_t>(-2, size + 2)(rng);
        listener.events.clear();

        // What the model expects: the stretch [begin, end) replaced by insert, carets shifted at
        // begin by the length change.
        bool refused = buffer.read_only;
        int64_t begin = 0;
        int64_t end = 0;
        bool stay = false;
        if (kind == 0) {
            begin = end = a;
            stay = rng() % 2 == 0;
            // An insertion outside the text is refused, not clamped, unlike the erasures and
            // replacements below.
            refused = refused || a < 0 || a > size || text.empty();
        } else {
            // The ends may come in either order and are clamped to the text. With a = -2 and b =
            // -1 this gives begin 0 and end -1, an empty stretch that is refused.
            begin = std::max<int64_t>(0, std::min(a, b));
            end = std::min(size, std::max(a, b));
            if (kind == 1)
                text.clear();
            // A region beginning past the end leaves nothing to erase or replace.
            refused = refused || begin > end || (begin == end && text.empty());
        }
        // Testing refused first keeps model_tabs from being called with a position outside the
        // model.
        const std::u32string inserted =
            refused || literal || !buffer.settings.translate_tabs_to_spaces
                ? text
                : model_tabs(model, begin, text, buffer.settings.tab_size, buffer.settings.use_tab_stops);
        // Stays 0 for an erasure, whose call gives nothing back.
        int64_t answer = 0;
        if (kind == 0)
            answer = f.insert(a, text, literal, !stay);
        else if (kind == 1)
            f.erase(a, b);
        else
            answer = f.replace(a, b, text, literal);

        if (refused) {
            EXPECT_EQ(answer, 0);
            EXPECT_TRUE(listener.events.empty());
            EXPECT_EQ(buffer.change_count, changes);
            EXPECT_EQ(buffer.undo_history().size(), groups);
        } else {
            // Taken before the model changes, because the undo edit is checked against these
            // characters.
            const std::u32string removed = model.substr(size_t(begin), size_t(end - begin));
            model.replace(size_t(begin), size_t(end - begin), inserted);
            const int64_t delta = int64_t(inserted.size()) - (end - begin);
            model_shift(first_model, begin, delta, stay);
            model_shift(second_model, begin, delta, stay);
            // The buffer's own keyed sets follow the stay rule whatever the edit asked for the
            // selections' carets.
            for (spans& k : keyed_model)
                model_shift(k, begin, delta, true);
            // An insertion answers with the length after tab expansion, a replacement with the net
            // change, which may be negative.
            EXPECT_EQ(answer, kind == 0 ? int64_t(inserted.size()) : kind == 2 ? delta : 0);
            EXPECT_EQ(buffer.change_count, ++changes);
            // Made outside a begin_edit, each accepted edit forms an undo group of its own.
            ASSERT_EQ(buffer.undo_history().size(), ++groups);
            const undo_group& group = *buffer.undo_history().top();
            ASSERT_EQ(group.edits.size(), 1u);
            // The undo edit names the stretch the new text occupies and holds the text that stood
            // there before.
            EXPECT_EQ(group.edits[0].begin, begin);
            EXPECT_EQ(group.edits[0].end, begin + int64_t(inserted.size()));
            EXPECT_EQ(group.edits[0].characters.unpack(), removed);
            EXPECT_EQ(listener.events, (std::vector<std::string>{"modified", "history", "selection"}));
        }
        buffer.read_only = false;
        // These stop the test at once, since every later step builds on the model and the buffer
        // agreeing.
        ASSERT_EQ(f.text(), model);
        ASSERT_EQ(spans_of(first->regions()), first_model);
        ASSERT_EQ(spans_of(second->regions()), second_model);
        for (int k = 0; k < 3; ++k)
            ASSERT_EQ(spans_of(buffer.get_regions(&keys[k])), keyed_model[k]) << "keyed set " << k;
    }
}

} // namespace

// Typing at many carets at once ends as typing at each caret, the last first, does: the text, the
// carets and keyed regions, the change count and what undo restores. The group keeps one edit per
// caret however many keystrokes it holds, and an edit position named between keystrokes still
// rolls back to the text it named.
TEST(text_buffer_model, typing_at_many_carets_at_once_matches_one_caret_at_a_time) {
    const uint32_t seed = test_seed("text_buffer_insert_at_each");
    std::mt19937 rng(seed);
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE("seed " + std::to_string(seed) + " round " + std::to_string(round));
        const std::u32string start = U"int a;\n/* b */ c\n\tx y\n" + random_text(rng, alphabet, 30);
        buffer_fixture one(start);
        buffer_fixture all(start);
        const spans carets = random_spans(rng, int64_t(start.size()), 1 + int(rng() % 6), true);
        const spans keyed = random_spans(rng, int64_t(start.size()), 3, false);
        const bool tabs = rng() % 4 == 0;
        const int keystrokes = 1 + int(rng() % 3);
        // The keystroke after which an edit position is named; none when it is keystrokes.
        const int named_after = int(rng() % 4);
        const int key = 0;
        for (buffer_fixture* f : {&one, &all}) {
            f->buffer->settings.translate_tabs_to_spaces = tabs;
            f->buffer->clear_undo();
        }
        SP<TextBufferSelection> one_selection = one.buffer->add_selection();
        SP<TextBufferSelection> all_selection = all.buffer->add_selection();
        one_selection->regions() = set_of(carets);
        all_selection->regions() = set_of(carets);
        one.buffer->set_regions(&key, set_of(keyed));
        all.buffer->set_regions(&key, set_of(keyed));

        // One explicit group takes in all the keystrokes of the round, so that a single undo below
        // takes them all back.
        one.buffer->begin_edit("insert");
        all.buffer->begin_edit("insert");
        edit_position named;
        std::u32string named_text;
        for (int k = 0; k < keystrokes; ++k) {
            std::u32string typed = random_text(rng, U"ab(*/ \t`", 3);
            if (typed.empty())
                typed = U"q";
            // Read anew for each keystroke, because the one before moved the carets. Both buffers
            // are given the same positions.
            std::vector<int64_t> positions;
            for (const text_region& c : all_selection->regions().regions)
                positions.push_back(c.b);
            // Going from the last caret down keeps the earlier positions valid: with carets at 2
            // and 5, typing at 5 leaves 2 where it was.
            for (size_t i = positions.size(); i-- > 0;)
                one.buffer->insertCharacters(positions[i], u32_range(typed), false, true);
            const int64_t before = all.buffer->size();
            // All positions refer to the text before the call, and the answer is the total growth
            // over all carets.
            const int64_t inserted = all.buffer->insert_at_each(positions, u32_range(typed));
            EXPECT_EQ(inserted, all.buffer->size() - before);
            ASSERT_EQ(all.text(), one.text()) << "keystroke " << k;
            EXPECT_EQ(regions_text(all_selection->regions().regions),
                      regions_text(one_selection->regions().regions));
            if (k == named_after) {
                named = all.buffer->current_edit_position();
                named_text = all.text();
            }
        }
        one.buffer->end_edit();
        all.buffer->end_edit();

        EXPECT_EQ(regions_text(all.buffer->get_regions(&key).regions),
                  regions_text(one.buffer->get_regions(&key).regions));
        EXPECT_EQ(all.buffer->change_count, one.buffer->change_count);
        ASSERT_EQ(all.buffer->undo_history().size(), one.buffer->undo_history().size());
        const undo_group& got = *all.buffer->undo_history().top();
        // Checked only when no position was named and tabs are kept.
        if (!tabs && named_after >= keystrokes)
            EXPECT_LE(got.edits.size(), carets.size()) << "one edit per caret";
        EXPECT_EQ(all.buffer->storage().scope_at(all.buffer->size() / 2),
                  one.buffer->storage().scope_at(one.buffer->size() / 2));

        // With three keystrokes and named_after 0, this must take back the last two and keep the
        // first. The round ends here, since only one of the buffers was rolled back.
        if (named_after < keystrokes) {
            all.buffer->rollback_to(named);
            EXPECT_EQ(all.text(), named_text);
            if (::testing::Test::HasFailure())
                return;
            continue;
        }
        one.buffer->undo(nullptr);
        all.buffer->undo(nullptr);
        EXPECT_EQ(all.text(), start);
        EXPECT_EQ(regions_text(all_selection->regions().regions),
                  regions_text(one_selection->regions().regions));
        // EXPECT failures don't stop a test, so leaving here keeps one bad round from being
        // followed by the reports of later ones.
        if (::testing::Test::HasFailure())
            return;
    }
}
