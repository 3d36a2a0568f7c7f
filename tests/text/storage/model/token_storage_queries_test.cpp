// Text queries and phantoms of the storage against a model: random edits under the test lexer,
// with phantoms anchored throughout, compared with a plain string and a list that follows the
// phantom rules.
#include "text/storage/support/chunk_walk.h"
#include "text/storage/support/counted_phantom.h"
#include "text/storage/support/storage_fixture.h"
#include "text/storage/support/test_seed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// The slash, star, backtick and parenthesis give the lexer something to react to. The last three
// entries take two, four and three bytes in UTF-8; the final one lies just beyond the last Unicode
// code point and must be written as U+FFFD.
const char32_t alphabet[] = {U'a',
                             U'b',
                             U' ',
                             U'\t',
                             U'\n',
                             U'/',
                             U'*',
                             U'`',
                             U'(',
                             U'1',
                             U'\u00e9',
                             U'\U0001F600',
                             char32_t(0x110000)};

// The length is 0 to max_length inclusive, so a piece may be empty and an edit may be a pure
// deletion.
std::u32string random_query_text(std::mt19937& rng, int max_length) {
    std::u32string out;
    const int n = int(rng() % uint32_t(max_length + 1));
    for (int i = 0; i < n; ++i)
        out.push_back(alphabet[rng() % std::size(alphabet)]);
    return out;
}

// Written out by hand so that the expected bytes do not come from the code under test. U+00E9
// takes the two-byte branch: 0xC0 | 3 gives C3 and 0x80 | 0x29 gives A9. A value above 0x10FFFF
// becomes U+FFFD first and so ends as EF BF BD.
std::string model_utf8(const std::u32string& text) {
    std::string out;
    for (char32_t c : text) {
        if (c > 0x10FFFF)
            c = 0xFFFD;
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Two units are needed only for 0x10000 to 0x10FFFF. Anything above that range counts as one, the
// length of the U+FFFD that replaces it.
int utf16_length(char32_t c) {
    return c >= 0x10000 && c <= 0x10FFFF ? 2 : 1;
}

// Must agree with model_utf8: a value above 0x10FFFF counts three bytes, those of U+FFFD, not
// four.
int utf8_length(char32_t c) {
    return c <= 0x7F ? 1 : c < 0x800 ? 2 : (c < 0x10000 || c > 0x10FFFF) ? 3 : 4;
}

// non_empty is set when the phantom is added and is not updated afterwards. It tells a phantom
// that was empty from the start, which survives a deletion, from one that a deletion has emptied,
// which is removed.
struct model_phantom {
    int64_t start;
    int64_t end;
    bool non_empty;
    uintptr_t key;
    uint8_t kind;
};

// Sorts by start, then end, then puts kind 3 before the other kinds. Phantoms that still tie count
// as equal, so an insertion after equals and a stable sort both keep the order in which they were
// added.
bool model_order(const model_phantom& x, const model_phantom& y) {
    if (x.start != y.start)
        return x.start < y.start;
    if (x.end != y.end)
        return x.end < y.end;
    return x.kind == 3 && y.kind != 3;
}

// The phantom rules for an edit that replaced [s, c) by n characters.
void model_adjust(std::vector<model_phantom>& list, int64_t s, int64_t c, int64_t n) {
    // The change in length decides between two sets of rules: growing text moves ends apart or
    // along, while equal or shrinking text pulls them together.
    const int64_t d = n - (c - s);
    if (d > 0) {
        for (model_phantom& p : list) {
            // An end moves only when it lies beyond c, a start already when it lies at c. Two
            // characters inserted at 3 push [3, 6) to [5, 8), while inserted at 6 they leave it
            // alone, so text typed at either edge stays outside.
            if (p.start != p.end) {
                if (p.end > c)
                    p.end += d;
                if (p.start >= c)
                    p.start += d;
            } else if (c < p.start) {
                p.start += d;
                p.end += d;
            }
        }
        // Growth cannot empty a phantom, because whenever its start moves its end moves by the
        // same amount. Nothing has to be removed.
        return;
    }
    // Here s + n is at most c, so lo is the end of the new text and hi the end of the old.
    // Replacing [2, 7) by two characters gives 4 and 7: offset 5 falls to 4, 9 becomes 6 and 3
    // stays. With equal lengths nothing moves.
    const int64_t lo = std::min(s + n, c);
    const int64_t hi = std::max(s + n, c);
    for (model_phantom& p : list)
        for (int64_t* x : {&p.start, &p.end})
            *x = (*x >= lo && *x <= hi) ? lo : *x > hi ? *x - (hi - lo) : *x;
    // In the same edit [5, 6) shrinks to [4, 4) and goes, while a phantom added as empty at 5
    // stays on at 4.
    std::erase_if(list, [](const model_phantom& p) { return p.non_empty && p.start == p.end; });
    // Pulling several starts to one offset can upset the order. In that edit [5, 9) and an empty
    // one at 6 become [4, 6) and [4, 4), and the empty one must now come first.
    if (d < 0)
        std::stable_sort(list.begin(), list.end(), model_order);
}

struct text_model {
    std::u32string text;

    int64_t size() const { return int64_t(text.size()); }
    // Takes the ends in either order. A range wholly outside the text leaves hi at or below lo and
    // returns early, which also keeps substr from being called past the end.
    std::u32string clamped(int64_t a, int64_t b) const {
        const int64_t lo = std::max<int64_t>(std::min(a, b), 0);
        const int64_t hi = std::min<int64_t>(std::max(a, b), size());
        return hi <= lo ? std::u32string() : text.substr(size_t(lo), size_t(hi - lo));
    }
    // Counts the line feeds before p, so a line feed belongs to the row it ends: in "ab\ncd"
    // offset 2 is in row 0 and offset 3 in row 1.
    int64_t row_of(int64_t p) const {
        p = std::clamp<int64_t>(p, 0, size());
        return std::count(text.begin(), text.begin() + p, U'\n');
    }
    // The offset just after the row-th line feed. Rows at or below zero start at 0, and a row
    // beyond the last one gives the size of the text.
    int64_t row_start(int64_t row) const {
        if (row <= 0)
            return 0;
        int64_t seen = 0;
        for (size_t i = 0; i < text.size(); ++i)
            if (text[i] == U'\n' && ++seen == row)
                return int64_t(i) + 1;
        return size();
    }
    // A negative column counts as 0. Without clamp a long column runs on into the following rows
    // and stops only at the end of the text; with clamp it stops at the line feed that ends the
    // row.
    int64_t text_point(int32_t row, int32_t column, bool clamp) const {
        const int64_t start = row_start(row);
        int64_t p = std::min<int64_t>(start + std::max(column, 0), size());
        if (clamp) {
            const size_t lf = text.find(U'\n', size_t(start));
            if (lf != std::u32string::npos && int64_t(lf) < p)
                p = int64_t(lf);
        }
        return p;
    }
};

// Phantom chunks stand where their records start, in list order.
void expect_phantom_chunks_follow_the_list(TokenStorage& storage) {
    // Walks the chunks in tree order and notes the text offset at which each phantom chunk stands,
    // to be held against the record list entry by entry.
    std::vector<std::pair<int64_t, const chunk*>> in_tree;
    int64_t position = 0;
    for (const chunk* c : all_chunks(storage.tree())) {
        ASSERT_TRUE(c->is_phantom() || c->count > 0) << "an empty text chunk at " << position;
        if (c->is_phantom())
            in_tree.emplace_back(position, c);
        position += c->count;
    }
    const std::vector<phantom_record>& list = storage.phantoms();
    ASSERT_EQ(in_tree.size(), list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        // Pointers are compared, so each record must refer to that very chunk, not merely to some
        // phantom at the same offset.
        EXPECT_EQ(in_tree[i].second, list[i].chunk_ptr()) << "phantom " << i << " at " << list[i].start;
        EXPECT_EQ(in_tree[i].first, list[i].start) << "phantom " << i;
    }
}

void expect_queries_match(storage_fixture& f, const text_model& m, std::mt19937& rng) {
    TokenStorage& s = f.storage;
    ASSERT_EQ(s.size(), m.size());
    const int64_t n = m.size();
    for (int i = 0; i < 12; ++i) {
        // Ends run from -10 to n + 9 in either order, so reversed and partly or wholly outside
        // regions all turn up.
        const int64_t a = int64_t(rng() % uint32_t(n + 20)) - 10;
        const int64_t b = int64_t(rng() % uint32_t(n + 20)) - 10;
        const text_region region{a, b, -1.0};
        const std::u32string expected = m.clamped(a, b);
        ASSERT_EQ(s.substr(region), expected) << a << ", " << b;
        ASSERT_EQ(s.text(region), model_utf8(expected)) << a << ", " << b;
        // One byte more than the expected text, so the buffer is not empty even when the region
        // is.
        std::string ascii(expected.size() + 1, '#');
        ASSERT_EQ(s.ascii_text(region, ascii.data(), '?'), int64_t(expected.size()));
        bool all_ascii = true;
        // The index of the first non-ASCII character, or the full length when there is none; the
        // strict call below is judged by it.
        size_t first_other = expected.size();
        for (size_t k = 0; k < expected.size(); ++k) {
            const char want = expected[k] < 128 ? char(expected[k]) : '?';
            ASSERT_EQ(ascii[k], want) << k;
            if (expected[k] >= 128 && all_ascii) {
                all_ascii = false;
                first_other = k;
            }
        }
        // With 0 as the replacement the call returns 0 as soon as the region holds a non-ASCII
        // character, yet the characters before that one must already be in the buffer.
        std::string strict(expected.size() + 1, '#');
        ASSERT_EQ(s.ascii_text(region, strict.data(), 0), all_ascii ? int64_t(expected.size()) : 0);
        ASSERT_EQ(strict.substr(0, first_other), ascii.substr(0, first_other));
        ASSERT_EQ(s.row_span(region), int32_t(m.row_of(std::max(a, b)) - m.row_of(std::min(a, b))));
    }
    EXPECT_EQ(s.newline_count(), int32_t(m.row_of(n)));
    uint64_t utf8 = 0;
    uint64_t utf16 = 0;
    for (char32_t c : m.text) {
        utf8 += uint64_t(utf8_length(c));
        utf16 += uint64_t(utf16_length(c));
    }
    // Both totals cover the whole text, UTF-8 bytes first and UTF-16 units second.
    EXPECT_EQ(s.encoded_size(), std::make_pair(utf8, utf16));
    // The fixed positions test clamping on both sides and the two ends of the text; the random
    // ones lie inside it.
    std::vector<int64_t> positions = {-5, 0, n, n + 10};
    for (int i = 0; i < 12; ++i)
        positions.push_back(int64_t(rng() % uint32_t(n + 1)));
    for (const int64_t p : positions) {
        int32_t row, column, column16, column8;
        s.row_col_units(p, row, column, column16, column8);
        const int64_t clamped = std::clamp<int64_t>(p, 0, n);
        const int64_t start = m.row_start(m.row_of(clamped));
        int32_t want16 = 0, want8 = 0;
        // The unit columns are counted from the start of the row, not of the text, up to but
        // without the character at the position.
        for (int64_t k = start; k < clamped; ++k) {
            want16 += utf16_length(m.text[size_t(k)]);
            want8 += utf8_length(m.text[size_t(k)]);
        }
        ASSERT_EQ(row, int32_t(m.row_of(clamped))) << p;
        ASSERT_EQ(column, int32_t(clamped - start)) << p;
        ASSERT_EQ(column16, want16) << p;
        ASSERT_EQ(column8, want8) << p;
    }
    for (int i = 0; i < 8; ++i) {
        // Rows from -1 to one past the last and columns from -2 to 9, so both limits of text_point
        // are crossed.
        const int32_t row = int32_t(rng() % uint32_t(m.row_of(n) + 3)) - 1;
        const int32_t column = int32_t(rng() % 12) - 2;
        for (const bool clamp : {false, true})
            ASSERT_EQ(s.text_point(row, column, clamp), m.text_point(row, column, clamp))
                << row << ", " << column << (clamp ? " clamped" : "");
    }
    // Iterators step over phantoms both ways.
    TokenStorage::iterator it = s.iterator_at(0);
    for (int64_t k = 0; k < n; ++k, ++it)
        ASSERT_EQ(*it, m.text[size_t(k)]) << k;
    ASSERT_EQ(it.position, n);
    // The condition lowers k before the body runs, so the first pass steps back from the end and
    // reads character n - 1.
    for (int64_t k = n; k-- > 0;)
        ASSERT_EQ(*--it, m.text[size_t(k)]) << k;
}

TEST(token_storage_queries, random_edits_with_phantoms_match_the_models) {
    const uint32_t seed = test_seed("token_storage_queries");
    std::mt19937 rng(seed);
    storage_fixture f;
    text_model m;
    std::vector<model_phantom> phantoms;
    int destroyed = 0;
    int added = 0;
    // A key is drawn from three neighbouring values and the base moves up about every other time.
    // Keys therefore repeat, and erasing by key often has to remove several phantoms.
    uintptr_t next_key = 1;
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE("seed " + std::to_string(seed) + " round " + std::to_string(round));
        const int64_t n = m.size();
        // 0 to 2 add a phantom, 3 erases by key, 4 erases by position and the rest edit the text.
        // With no phantoms, 3 and 4 become edits as well.
        const uint32_t action = rng() % 10;
        if (action < 3) {
            const int64_t a = int64_t(rng() % uint32_t(n + 7)) - 3;
            const int64_t b = int64_t(rng() % uint32_t(n + 7)) - 3;
            const uint8_t kind = uint8_t(rng() % 5);
            const uintptr_t key = next_key + rng() % 3;
            next_key += rng() % 2;
            // The key is a number in the form of a pointer; the test uses it for its value alone.
            f.storage.add_phantom(reinterpret_cast<const void*>(key), uint64_t(++added), {a, b},
                                  std::make_unique<counted_phantom>(&destroyed), kind);
            // The model is given the region already ordered and clamped, as the storage is
            // expected to keep it.
            model_phantom p{std::clamp<int64_t>(std::min(a, b), 0, n),
                            std::clamp<int64_t>(std::max(a, b), 0, n), false, key, kind};
            p.non_empty = p.start != p.end;
            // Inserting at the upper bound puts a new phantom behind those that compare equal to
            // it.
            phantoms.insert(std::upper_bound(phantoms.begin(), phantoms.end(), p, model_order), p);
        } else if (action == 3 && !phantoms.empty()) {
            const uintptr_t key = phantoms[rng() % phantoms.size()].key;
            f.storage.erase_phantoms(reinterpret_cast<const void*>(key));
            std::erase_if(phantoms, [&](const model_phantom& p) { return p.key == key; });
        } else if (action == 4 && !phantoms.empty()) {
            // Only empty phantoms at this offset go. The offset may come from a non-empty phantom,
            // which stays, so the call may find nothing to remove.
            const int64_t at = phantoms[rng() % phantoms.size()].start;
            f.storage.erase_phantoms_at(at);
            std::erase_if(phantoms, [&](const model_phantom& p) { return p.start == at && p.end == at; });
        } else {
            const int64_t s = int64_t(rng() % uint32_t(n + 1));
            const int64_t c = std::min<int64_t>(n, s + int64_t(rng() % 12));
            // One action in ten may insert up to 60 characters, so that pieces much longer than
            // the usual eight also occur.
            const std::u32string piece = random_query_text(rng, action == 9 ? 60 : 8);
            if (s == c && piece.empty())
                continue;
            f.replace(s, c, piece);
            model_adjust(phantoms, s, c, int64_t(piece.size()));
            m.text.replace(size_t(s), size_t(c - s), piece);
        }
        // The lists are compared index by index, so the order among phantoms at one place is
        // checked along with their offsets.
        ASSERT_EQ(f.storage.phantoms().size(), phantoms.size());
        for (size_t i = 0; i < phantoms.size(); ++i) {
            const phantom_record& r = f.storage.phantoms()[i];
            ASSERT_EQ(r.start, phantoms[i].start) << i;
            ASSERT_EQ(r.end, phantoms[i].end) << i;
            ASSERT_EQ(r.key, reinterpret_cast<const void*>(phantoms[i].key)) << i;
            ASSERT_EQ(r.kind(), phantoms[i].kind) << i;
        }
        // Every phantom that left the list, whether erased or emptied by an edit, must have been
        // destroyed by now, and none that is still listed.
        ASSERT_EQ(destroyed, added - int(phantoms.size())) << "removed objects are destroyed once";
        // Lazy re-lexing replaces chunks around phantoms too.
        if (round % 7 == 0)
            f.storage.tokenise_to(f.storage.size());
        expect_phantom_chunks_follow_the_list(f.storage);
        ASSERT_EQ(f.text(), m.text);
        // The queries draw from the same generator, so changing how many numbers they take changes
        // every later round for a given seed.
        if (round % 5 == 0)
            expect_queries_match(f, m, rng);
    }
    // Highlighting around the phantoms is what a fresh lexing of the text gives.
    auto scope_per_character = [](TokenStorage& storage) {
        storage.tokenise_to(storage.size());
        std::vector<const scope_name*> out;
        // One scope entry per character makes the result independent of where chunks are split.
        // Scopes are compared as pointers, so equal scopes must be the same object in both
        // storages.
        for (const chunk* c : all_chunks(storage.tree()))
            out.insert(out.end(), c->count, c->scope);
        return out;
    };
    storage_fixture fresh(m.text);
    EXPECT_EQ(scope_per_character(f.storage), scope_per_character(fresh.storage));
    // Clearing must destroy the phantoms still listed, which brings the count up to the number
    // ever added.
    f.storage.clear();
    EXPECT_EQ(destroyed, added);
}

TEST(token_storage_queries, appending_to_an_unlexed_long_line_keeps_phantoms_in_place) {
    int destroyed = 0;
    storage_fixture f(std::u32string(16390, U'a'));
    const char keys[3] = {};
    // The three phantoms stand just before the insertion point, exactly at it as an empty one, and
    // as a range that ends there. None of them may move or grow when text is appended.
    f.storage.add_phantom(&keys[0], 1, {16389, 16389}, std::make_unique<counted_phantom>(&destroyed), 0);
    f.storage.add_phantom(&keys[1], 2, {16390, 16390}, std::make_unique<counted_phantom>(&destroyed), 4);
    f.storage.add_phantom(&keys[2], 3, {16100, 16390}, std::make_unique<counted_phantom>(&destroyed), 1);
    f.insert(16390, U"xy\nz");
    EXPECT_EQ(f.storage.phantom_region(&keys[0]).a, 16389);
    EXPECT_EQ(f.storage.phantom_region(&keys[1]).a, 16390) << "text typed at an empty phantom goes after it";
    EXPECT_EQ(f.storage.phantom_region(&keys[2]).b, 16390);
    expect_phantom_chunks_follow_the_list(f.storage);
    EXPECT_EQ(f.storage.size(), 16394);
    EXPECT_EQ(destroyed, 0);
}

TEST(token_storage_queries, query_edge_cases) {
    storage_fixture f(U"ab\ncd\nef");
    TokenStorage& s = f.storage;
    EXPECT_EQ(s.substr({7, 3}), s.substr({3, 7}));
    EXPECT_EQ(s.substr({-5, 2}), U"ab");
    EXPECT_EQ(s.substr({s.size() + 3, s.size() + 9}), U"");
    EXPECT_EQ(s.text_point(1, 100, true), 5) << "the line feed ending row 1";
    EXPECT_EQ(s.text_point(1, 100, false), 8);
    EXPECT_EQ(s.text_point(7, 0, false), 8);
    int32_t row, column;
    // Offset 3 follows the first line feed, so it is column 0 of row 1. Positions outside the text
    // are clamped to its start or to its end, which is row 2, column 2.
    s.row_col(3, row, column);
    EXPECT_EQ(std::make_pair(row, column), std::make_pair(1, 0));
    s.row_col(-1, row, column);
    EXPECT_EQ(std::make_pair(row, column), std::make_pair(0, 0));
    s.row_col(s.size() + 10, row, column);
    EXPECT_EQ(std::make_pair(row, column), std::make_pair(2, 2));

    storage_fixture wide(std::u32string(U"\u00e9\U0001F600") + char32_t(0x110000));
    int32_t column16, column8;
    // Two characters precede position 2: U+00E9 with one unit and two bytes, and U+1F600 with two
    // units and four bytes. That makes 3 and 6.
    wide.storage.row_col_units(2, row, column, column16, column8);
    EXPECT_EQ(column, 2);
    EXPECT_EQ(column16, 3);
    EXPECT_EQ(column8, 6);
    EXPECT_EQ(wide.storage.text({2, 3}), "\xEF\xBF\xBD");
    char out[4] = {};
    EXPECT_EQ(wide.storage.ascii_text({0, 1}, out, '?'), 1);
    storage_fixture mixed(U"a\u00e9");
    EXPECT_EQ(mixed.storage.ascii_text({0, 2}, out, '?'), 2);
    EXPECT_EQ(std::string(out, 2), "a?");
    EXPECT_EQ(mixed.storage.ascii_text({0, 2}, out, 0), 0);
    EXPECT_EQ(storage_fixture().storage.encoded_size(), std::make_pair(uint64_t(0), uint64_t(0)));

    // A line whose start lies nodes before the position.
    std::u32string long_line = U"x\n";
    for (int i = 0; i < 1500; ++i)
        long_line += U"a\u00e9 ";
    storage_fixture across(long_line);
    // Makes sure the text really spans more than one node; otherwise the count below would not
    // have to cross any.
    ASSERT_NE(across.storage.tree().first(), across.storage.tree().last());
    across.storage.row_col_units(across.storage.size(), row, column, column16, column8);
    EXPECT_EQ(row, 1);
    // The second row holds 1500 groups of three characters, 4500 in all. Each group takes 1 + 2 +
    // 1 bytes, hence 6000.
    EXPECT_EQ(column, 4500);
    EXPECT_EQ(column16, 4500);
    EXPECT_EQ(column8, 6000);
}

TEST(token_storage_queries, ascii_text_in_long_runs) {
    // Long enough for whole 16-character blocks, with the first non-ASCII one at every place.
    for (size_t at = 0; at < 40; ++at) {
        // Forty characters are two blocks of 16 and a rest of 8, so the odd character visits both
        // blocks, their borders and the rest.
        std::u32string text(40, U'x');
        text[at] = U'\U0001F600';
        storage_fixture f(text);
        std::string out(40, '#');
        EXPECT_EQ(f.storage.ascii_text({0, 40}, out.data(), '-'), 40);
        std::string want(40, 'x');
        want[at] = '-';
        EXPECT_EQ(out, want) << at;
        std::string strict(40, '#');
        EXPECT_EQ(f.storage.ascii_text({0, 40}, strict.data(), 0), 0);
        // Even inside a block, the characters before the first non-ASCII one must have been
        // written when the strict call gives up.
        EXPECT_EQ(strict.substr(0, at), std::string(at, 'x')) << at;
    }
}

} // namespace
