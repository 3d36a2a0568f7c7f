// Typing at many carets at once (insert_at_each) against typing at one caret after another, the
// last first, on random buffers: the text, every region the buffer and its selections keep (with
// their edge rules), the change count, the notifications, the change records, the modification
// tracker, undo and redo step by step, and the scopes a reader sees right after the keystroke.
#include "core/concurrency/clock.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/regions/region_set.h"
#include "text/buffer/selection/region_keys.h"
#include "text/buffer/support/buffer_fixture.h"
#include "text/buffer/support/region_text.h"
#include "text/storage/support/test_seed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Lines and pieces the test lexer gives meaning to: strings that cross lines, comments, branches.
const std::u32string pieces[] = {U"int ", U"x",  U"42", U" ", U"\t", U"\n", U"\n", U"`",  U"/*",
                                 U"*/",   U"?<", U">?", U"!", U"{",  U"}",  U";",  U"ab", U"\u00e9"};
const std::u32string typed_pieces[] = {U"a", U"`", U"/*", U"*/", U" ", U"(", U"\t", U"?<", U"!", U"\u00e9z"};

std::u32string random_source(std::mt19937& rng, int count) {
    std::u32string out;
    for (int i = 0; i < count; ++i)
        out += pieces[rng() % std::size(pieces)];
    return out;
}

// Ascending distinct positions in [0, size].
std::vector<int64_t> random_positions(std::mt19937& rng, int64_t size, int count) {
    std::vector<int64_t> out;
    for (int i = 0; i < count; ++i)
        out.push_back(std::uniform_int_distribution<int64_t>(0, size)(rng));
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

region_set carets_at(const std::vector<int64_t>& positions) {
    region_set set;
    for (int64_t p : positions)
        region_set_push_back(set, text_region{p, p, -1.0});
    return set;
}

// Non-overlapping regions, some empty and some reversed, several starting or ending at a caret.
region_set random_regions(std::mt19937& rng, const std::vector<int64_t>& carets, int64_t size) {
    std::vector<int64_t> ends = random_positions(rng, size, 8);
    for (int64_t c : carets)
        if (rng() % 3 == 0)
            ends.push_back(c);
    std::sort(ends.begin(), ends.end());
    ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
    region_set set;
    for (size_t i = 0; i + 1 < ends.size(); i += 2) {
        const int64_t a = ends[i];
        const int64_t b = rng() % 4 == 0 ? a : ends[i + 1];
        region_set_push_back(set, rng() % 2 ? text_region{a, b, -1.0} : text_region{b, a, -1.0});
    }
    return set;
}

std::string records_text(const std::vector<change_record>& records) {
    std::ostringstream out;
    for (const change_record& r : records)
        out << r.start << ':' << r.start_figures.row << '.' << r.start_figures.column << '.'
            << r.start_figures.column_utf16 << '.' << r.start_figures.column_utf8 << '-' << r.end << '+'
            << r.inserted << ' ';
    return out.str();
}

std::string scopes_text(TextBuffer& buffer, const std::vector<int64_t>& at) {
    std::string out;
    for (int64_t p : at) {
        const substring name = buffer.storage().scope_name(p);
        out += std::to_string(p) + '=' + std::string(name.begin, name.end) + ' ';
    }
    return out;
}

const void* const buffer_key = &buffer_key;

// One side of the comparison: a buffer with two selections, keyed regions in the buffer and in the
// first selection (one set with the stay rule), items, folds, a listener and change records.
struct typing_side {
    buffer_fixture f;
    manual_tick_clock clock{1000};
    SP<TextBufferSelection> carets;
    SP<TextBufferSelection> other;
    recording_listener listener;

    typing_side(const std::u32string& text, const std::vector<int64_t>& caret_positions, uint32_t seed)
        : f(text) {
        std::mt19937 rng(seed);
        TextBuffer& b = *f.buffer;
        b.set_clock(clock);
        b.clear_undo();
        b.set_reference();
        const int64_t size = b.size();
        carets = b.add_selection();
        other = b.add_selection();
        carets->regions() = carets_at(caret_positions);
        other->regions() = random_regions(rng, caret_positions, size);
        b.set_regions(buffer_key, random_regions(rng, caret_positions, size));
        region_entry plain;
        plain.regions = random_regions(rng, caret_positions, size);
        plain.items = std::make_shared<region_items>();
        for (int64_t at : random_positions(rng, size, 4))
            plain.items->emplace_back(at, nullptr);
        region_entry staying;
        staying.regions = carets_at(random_positions(rng, size, 3));
        for (int64_t c : caret_positions)
            if (rng() % 2)
                region_set_add(staying.regions, text_region{c, c, -1.0});
        staying.flags = region_entry::stay_flag;
        carets->keyed_regions()[region_key("plain")] = std::move(plain);
        carets->keyed_regions()[region_key("staying")] = std::move(staying);
        std::vector<text_region> folds;
        for (const text_region& r : random_regions(rng, {}, size).regions)
            if (r.a != r.b)
                folds.push_back(text_region{std::min(r.a, r.b), std::max(r.a, r.b), -1.0});
        other->set_folds(make_sp<FoldData>(region_set_from_vector(folds)));
        b.add_change_callback(this, [] {});
        listener.listen(b);
    }

    // Everything the two sides must agree on but the text and the scopes.
    std::string state() {
        TextBuffer& b = *f.buffer;
        std::ostringstream out;
        out << "carets " << regions_text(carets->regions().regions) << "\nother "
            << regions_text(other->regions().regions) << "\nfolds "
            << regions_text(other->folds()->regions.regions) << "\nbuffer keyed "
            << regions_text(b.get_regions(buffer_key).regions);
        for (auto& [key, entry] : carets->keyed_regions()) {
            out << "\nkeyed " << regions_text(entry.regions.regions) << " items";
            if (entry.items)
                for (const auto& item : *entry.items)
                    out << ' ' << item.first;
        }
        out << "\nundo " << b.undo_history().size() << " redo " << b.redo_history().size() << " can undo "
            << b.can_undo();
        for (const revert_record& r : b.tracker().revert_records({text_region{0, b.size(), -1.0}}))
            out << "\nrevert " << r.region.a << ',' << r.region.b << ' ' << r.text.size();
        return out.str();
    }
};

void type_keystroke(typing_side& side, const std::u32string& typed, bool at_once) {
    TextBuffer& b = *side.f.buffer;
    side.clock.advance(100);
    b.begin_edit("insert {\"characters\": \"x\"}");
    std::vector<int64_t> at;
    for (const text_region& r : side.carets->regions().regions)
        at.push_back(r.b);
    if (at_once)
        b.insert_at_each(at, u32_range(typed));
    else
        for (size_t i = at.size(); i-- > 0;)
            b.insertCharacters(at[i], u32_range(typed), false, true);
    b.end_edit(nullptr, true, false);
}

// Rounds of random keystrokes typed both ways. The scopes read right after a keystroke are those
// the text gets once lexed through: with against_fresh, those of the text lexed whole after every
// keystroke; otherwise those both sides hold once brought up to date after a round's last one.
void typing_at_once_matches_typing_one_caret_at_a_time(uint32_t seed, bool against_fresh) {
    std::mt19937 rng(seed);
    for (int round = 0; round < 16; ++round) {
        SCOPED_TRACE("seed " + std::to_string(seed) + " round " + std::to_string(round));
        // Small texts and ones long enough that the lexing of an edit batch runs out of its share.
        const std::u32string text = random_source(rng, round % 3 == 0 ? 900 : 60);
        const int caret_count = round % 4 == 0 ? 200 : 2 + int(rng() % 12);
        const std::vector<int64_t> positions = random_positions(rng, int64_t(text.size()), caret_count);
        const uint32_t side_seed = uint32_t(rng());
        typing_side one(text, positions, side_seed);
        typing_side all(text, positions, side_seed);

        const int keystrokes = 1 + int(rng() % 6);
        for (int k = 0; k < keystrokes; ++k) {
            SCOPED_TRACE("keystroke " + std::to_string(k));
            const std::u32string& typed = typed_pieces[rng() % std::size(typed_pieces)];
            one.listener.events.clear();
            all.listener.events.clear();
            type_keystroke(one, typed, false);
            type_keystroke(all, typed, true);
            ASSERT_EQ(all.f.text(), one.f.text());
            ASSERT_EQ(all.state(), one.state());
            EXPECT_EQ(all.f.buffer->change_count, one.f.buffer->change_count);
            EXPECT_EQ(all.listener.events, one.listener.events);
            EXPECT_EQ(records_text(all.f.buffer->pending_changes()),
                      records_text(one.f.buffer->pending_changes()));
            // Read right away, in random order, so that a line waiting to be lexed is met by a
            // query before its end as well as after it.
            std::vector<int64_t> probes = random_positions(rng, all.f.buffer->size(), 12);
            for (const text_region& c : all.carets->regions().regions)
                if (rng() % 4 == 0)
                    probes.push_back(std::max<int64_t>(0, c.b - 1));
            std::shuffle(probes.begin(), probes.end(), rng);
            const std::string all_scopes = scopes_text(*all.f.buffer, probes);
            const std::string one_scopes = scopes_text(*one.f.buffer, probes);
            EXPECT_EQ(all_scopes, one_scopes);
            // A reader inside a branch waits for the lines that decide it, so that lexing further
            // down takes nothing back.
            if (against_fresh) {
                buffer_fixture fresh(all.f.text());
                EXPECT_EQ(one_scopes, scopes_text(*fresh.buffer, probes)) << "against a fresh lex";
            } else if (k + 1 == keystrokes) {
                for (typing_side* side : {&all, &one})
                    side->f.buffer->storage().tokenise_to(side->f.buffer->size());
                EXPECT_EQ(all_scopes, scopes_text(*all.f.buffer, probes)) << "once lexed through";
                EXPECT_EQ(one_scopes, scopes_text(*one.f.buffer, probes)) << "once lexed through";
            }
        }

        // Undo and redo step through the same states on both sides. (A group of typing at many
        // carets keeps one edit per caret, so undoing it counts fewer primitive changes.)
        while (one.f.buffer->can_undo()) {
            one.f.buffer->undo(nullptr);
            all.f.buffer->undo(nullptr);
            ASSERT_EQ(all.f.text(), one.f.text()) << "undo";
            ASSERT_EQ(all.state(), one.state()) << "undo";
        }
        EXPECT_EQ(all.f.text(), text);
        while (!one.f.buffer->redo_history().empty()) {
            one.f.buffer->redo(nullptr);
            all.f.buffer->redo(nullptr);
            ASSERT_EQ(all.f.text(), one.f.text()) << "redo";
            ASSERT_EQ(all.state(), one.state()) << "redo";
        }
        if (::testing::Test::HasFailure())
            return;
    }
}

} // namespace

TEST(text_buffer_many_carets, typing_at_once_matches_typing_one_caret_at_a_time) {
    typing_at_once_matches_typing_one_caret_at_a_time(test_seed("text_buffer_many_carets"), false);
}

// Seeds that once went wrong: a line typed on inside a branch was left to later lexing, so a reader
// before it kept the scopes of a branch that line fails; and readers inside a branch saw it
// unfailed while lexing stopped short of the line that fails it.
TEST(text_buffer_many_carets, seeds_that_found_faults_match) {
    for (const uint32_t seed : {1950033737u, 3291415175u, 2064859159u, 3381107201u}) {
        typing_at_once_matches_typing_one_caret_at_a_time(seed, true);
        if (::testing::Test::HasFailure())
            return;
    }
}

// Typing at many carets leaves the typed lines to be lexed when read: a scope query anywhere on
// such a line, before the caret as well as at it, sees the line lexed with what was typed, and so
// do the lines a typed string or comment opener reaches into.
TEST(text_buffer_many_carets, scope_queries_after_typing_at_many_carets_see_the_typed_text) {
    const std::u32string text = U"int a;\nx y\nz w\n\tq r\nlast\n";
    // Before "y", before "w" and before "r": typing a backquote opens a string at each.
    const std::vector<int64_t> positions{9, 13, 18};
    for (const bool query_first_line_first : {true, false}) {
        SCOPED_TRACE(query_first_line_first ? "queried from the top" : "queried from the bottom");
        buffer_fixture typed(text);
        SP<TextBufferSelection> carets = typed.buffer->add_selection();
        carets->regions() = carets_at(positions);
        typed.buffer->begin_edit("insert");
        typed.buffer->insert_at_each(positions, u32_range(std::u32string(U"`")));
        typed.buffer->end_edit();
        ASSERT_EQ(typed.text(), U"int a;\nx `y\nz `w\n\tq `r\nlast\n");

        buffer_fixture fresh(typed.text());
        std::vector<int64_t> order;
        for (int64_t p = 0; p < typed.buffer->size(); ++p)
            order.push_back(p);
        if (!query_first_line_first)
            std::reverse(order.begin(), order.end());
        // The typed backquotes themselves, each just before its caret, first of all.
        for (int64_t p : {20, 14, 9})
            EXPECT_EQ(scopes_text(*typed.buffer, {p}), scopes_text(*fresh.buffer, {p}));
        EXPECT_EQ(scopes_text(*typed.buffer, order), scopes_text(*fresh.buffer, order));
        EXPECT_EQ(scopes_text(*typed.buffer, {9}), "9=string.quoted.test ");
    }
}
