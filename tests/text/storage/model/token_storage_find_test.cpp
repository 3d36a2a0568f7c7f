// Regex search over the stored text: anchors at region ends, empty matches, literal and
// case-insensitive patterns, errors, and a seeded comparison with Boost.Regex over a plain copy of
// texts cut into chunks and sprinkled with phantoms.
#include "text/snippets/regex/utf32_regex_traits.h"
#include "text/storage/model/regex_error.h"
#include "text/storage/support/counted_phantom.h"
#include "text/storage/support/storage_fixture.h"
#include "text/storage/support/test_seed.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

using region_list = std::vector<std::pair<int64_t, int64_t>>;

// Only the two ends are kept, in the order a, b, so results compare with a plain list and the
// third field of a region plays no part in the test.
region_list pairs(const std::vector<text_region>& regions) {
    region_list out;
    for (const text_region& r : regions)
        out.emplace_back(r.a, r.b);
    return out;
}

// Each call starts from an empty output, so the returned list holds the matches of this search
// alone even though the search itself appends.
region_list find_in(TokenStorage& storage, const std::u32string& pattern, uint32_t flags,
                    const std::vector<text_region>& regions) {
    std::vector<text_region> out;
    storage.find(pattern, flags, regions, out);
    return pairs(out);
}

TEST(token_storage_find, matches_by_the_rules_of_region_ends_and_empty_matches) {
    // One row of the table. The expected pairs are offsets into the whole text, not into the
    // region, and name becomes the trace shown when the row fails.
    struct find_case {
        const char* name;
        std::u32string text;
        std::u32string pattern;
        uint32_t flags;
        std::vector<text_region> regions;
        region_list expected;
    };
    // Offsets count the line feeds too. In the first row the blanks stand at 1 and 2, the tab at
    // 5, and the final blank and tab at 8 and 9, which gives {1, 3}, {5, 6} and {8, 10}.
    const std::vector<find_case> cases = {
        {"trailing blanks of every line, the last without a line feed",
         U"a  \nb\t\nc \t",
         U"[\\t ]+$",
         0,
         {{0, 10, -1}},
         {{1, 3}, {5, 6}, {8, 10}}},
        {"^ not at a start inside a line", U"ab\ncd", U"^.", 0, {{1, 5, -1}}, {{3, 4}}},
        {"$ not at an end inside a line", U"ab\ncd", U".$", 0, {{0, 4, -1}}, {{1, 2}}},
        {"$ just before a line feed", U"ab\ncd", U"b$", 0, {{0, 2, -1}}, {{1, 2}}},
        {"a dot never takes a line feed", U"a\nb", U"a.b", 0, {{0, 3, -1}}, {}},
        {"an empty pattern over two characters", U"ab", U"", 0, {{0, 2, -1}}, {{0, 0}, {1, 1}, {2, 2}}},
        {"x* leaves no empty match where a match ended", U"xxa", U"x*", 0, {{0, 3, -1}}, {{0, 2}, {3, 3}}},
        {"an empty region", U"abc", U"b", 0, {{1, 1, -1}}, {}},
        {"a region beyond the end", U"abc", U"b", 0, {{10, 20, -1}}, {}},
        {"a reversed region is searched forwards", U"abab", U"b", 0, {{4, 0, -1}}, {{1, 2}, {3, 4}}},
        {"literal", U"axb a.b", U"a.b", TokenStorage::find_literal, {{0, 7, -1}}, {{4, 7}}},
        {"case-insensitive", U"ABC abc", U"abc", TokenStorage::find_icase, {{0, 7, -1}}, {{0, 3}, {4, 7}}},
        {"case-sensitive by default", U"ABC abc", U"abc", 0, {{0, 7, -1}}, {{4, 7}}},
        {"regions in their order", U"a1a2a3", U"a.", 0, {{4, 6, -1}, {0, 2, -1}}, {{4, 6}, {0, 2}}},
        {"the region start is the subject's start for \\A", U"xxab", U"\\Aa", 0, {{2, 4, -1}}, {{2, 3}}},
        {"look-behind stops at the region start", U"xab", U"(?<=x)a", 0, {{1, 3, -1}}, {}},
    };
    for (const find_case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new storage for every row, so no row depends on the one before it.
        storage_fixture f(c.text);
        EXPECT_EQ(find_in(f.storage, c.pattern, c.flags, c.regions), c.expected);
    }
}

TEST(token_storage_find, formats_replacements_and_keeps_what_it_found_before_an_error) {
    storage_fixture f(U"key=value\nk2=v2");
    // The output starts with a dummy region {0, 0}, which must still be first after the search.
    std::vector<text_region> out{{0, 0, -1}};
    std::vector<std::u32string> texts;
    // The string holds a backslash and the letter n, not a line feed; the formatter turns the pair
    // into one. For key=value, $2 is value, $1 and ${1} are key, and $& is the whole match.
    const std::u32string format = U"$2:$1 ${1} \\n$&";
    f.storage.find(U"(\\w+)=(\\w+)", 0, {{0, f.storage.size(), -1}}, out, &format, &texts);
    EXPECT_EQ(pairs(out), (region_list{{0, 0}, {0, 9}, {10, 15}})) << "appended, not cleared";
    EXPECT_EQ(texts, (std::vector<std::u32string>{U"value:key key \n"
                                                  U"key=value",
                                                  U"v2:k2 k2 \nk2=v2"}));
    texts.clear();
    out.clear();
    // The pattern k2 occurs once, at 10, so one text is expected, with its dollar signs and
    // backslash left as they are.
    f.storage.find(U"k2", TokenStorage::find_literal, {{0, f.storage.size(), -1}}, out, &format, &texts);
    EXPECT_EQ(texts, std::vector<std::u32string>{format}) << "a literal search copies the format";

    try {
        f.storage.find(U"(", 0, {{0, 1, -1}}, out);
        FAIL() << "no error";
    } catch (const RegexError& e) {
        const std::string message = e.what();
        // The last parenthesis of the expected ending is the pattern itself: the message closes
        // with the pattern that failed to compile.
        EXPECT_TRUE(message.ends_with(" in regular expression (")) << message;
        // The message must be longer than that ending, so some reason has to stand before it.
        EXPECT_GT(message.size(), std::string(" in regular expression (").size());
    }
    // An unclosed group followed by 400 letters makes a pattern of 401 characters, which cannot
    // fit whole into a message of 255 bytes.
    const std::u32string long_pattern = U"(" + std::u32string(400, U'a');
    try {
        f.storage.find(long_pattern, 0, {{0, 1, -1}}, out);
        FAIL() << "no error";
    } catch (const RegexError& e) {
        EXPECT_EQ(std::string(e.what()).size(), 255u) << "cut to 255 bytes";
        // The text must survive copying of the exception; STREQ compares the characters, not the
        // pointers.
        const RegexError copy = e;
        EXPECT_STREQ(copy.what(), e.what());
    }
}

// The phantom stands at offset 2, between b and c. A match has to run across it, a look-behind has
// to read the b on its far side, and the offsets stay those of the text alone.
TEST(token_storage_find, a_phantom_between_two_characters_is_invisible) {
    storage_fixture f(U"abcd");
    int destroyed = 0;
    f.storage.add_phantom(&destroyed, 1, {2, 2, -1}, std::make_unique<counted_phantom>(&destroyed), 0);
    EXPECT_EQ(find_in(f.storage, U"bc", 0, {{0, 4, -1}}), (region_list{{1, 3}}));
    EXPECT_EQ(find_in(f.storage, U"(?<=b)c", 0, {{0, 4, -1}}), (region_list{{2, 3}}));
}

// Boost.Regex over a plain copy of the region, with the flags the storage derives from the text
// around it.
void boost_find(const std::u32string& text, const std::u32string& pattern, uint32_t flags, text_region region,
                const std::u32string& format, region_list& out, std::vector<std::u32string>& texts) {
    namespace rc = boost::regex_constants;
    rc::syntax_option_type options = rc::perl;
    if (flags & TokenStorage::find_literal)
        options |= rc::literal;
    if (flags & TokenStorage::find_icase)
        options |= rc::icase;
    const boost::basic_regex<char32_t, utf32_regex_traits> regex(pattern, options);
    const int64_t size = int64_t(text.size());
    // The same region rules as the storage: the ends may come in either order and are cut to the
    // text. With four characters, {9, 2} becomes 2..4.
    const int64_t start = std::clamp<int64_t>(std::min(region.a, region.b), 0, size);
    const int64_t end = std::clamp<int64_t>(std::max(region.a, region.b), 0, size);
    // An empty region yields nothing, not even for a pattern that matches the empty string.
    if (start == end)
        return;
    // Without this flag a dot in Perl syntax would also take a line feed.
    rc::match_flag_type match = rc::match_default | rc::match_not_dot_newline;
    // The iterator sees only the region, so it would take its start for a line start. In "ab\ncd"
    // a region from 1 follows the a, so ^ must fail there, yet it still matches at 3.
    if (start > 0 && text[size_t(start - 1)] != U'\n')
        match |= rc::match_not_bol;
    // The same for $ at the region's end: it holds there only at the end of the text or just
    // before a line feed.
    if (end < size && text[size_t(end)] != U'\n')
        match |= rc::match_not_eol;
    using it_type = std::u32string::const_iterator;
    const boost::regex_iterator<it_type, char32_t, utf32_regex_traits> last;
    // The region's bounds are given as the whole subject, so \A matches at its start and a
    // look-behind cannot reach in front of it.
    for (boost::regex_iterator<it_type, char32_t, utf32_regex_traits> it(text.begin() + start,
                                                                         text.begin() + end, regex, match);
         it != last; ++it) {
        const int64_t a = (*it)[0].first - text.begin();
        const int64_t b = (*it)[0].second - text.begin();
        // Drops an empty match that touches the previous match. For x* over "xxa", 0..2 is kept,
        // the empty match at 2 is dropped and the one at 3 stays. The check reads the last entry
        // of out, so callers pass an empty list.
        if (a == b && !out.empty() && out.back().second == a)
            continue;
        out.emplace_back(a, b);
        if (flags & TokenStorage::find_literal) {
            texts.push_back(format);
            continue;
        }
        std::u32string replaced;
        // The regex is passed again because formatting needs its traits.
        it->format(std::back_inserter(replaced), format, rc::format_default, regex);
        texts.push_back(std::move(replaced));
    }
}

TEST(token_storage_find, equals_boost_over_a_copy_on_random_texts_with_phantoms_and_chunk_splits) {
    std::mt19937 rng(test_seed("token_storage_find"));
    // So few characters that the patterns match often. Both letter cases, blanks, line feeds, a
    // dot, a parenthesis and a non-ASCII letter are among them.
    const std::u32string alphabet = U"aAbB x\t\n.(é";
    const std::vector<std::u32string> patterns = {
        U"a",    U"[\\t ]+$", U"^a",       U"b$",    U"a.b",     U"x*",          U"(a|b)+",  U"\\bab\\b",
        U"\\w+", U"(?<=a)b",  U"a(?=\\n)", U"",      U"é",       U"[[:upper:]]", U"^$",      U"\\Aa",
        U"b\\z", U"(.)\\1",   U".",        U"a.{3}", U".{2,5}b", U"(?<=a.)b",    U"(?<!b)a", U"[^\\n]{4}$",
    };
    // Some patterns have no group, so $1 is also tried where nothing was captured.
    const std::vector<std::u32string> formats = {U"$&", U"[$1]", U"${1}x\\t", U"$0$0"};
    for (int round = 0; round < 200; ++round) {
        std::u32string text;
        const int length = int(rng() % 120);
        for (int i = 0; i < length; ++i)
            text.push_back(alphabet[rng() % alphabet.size()]);
        storage_fixture f;
        // Built from pieces at random places, so that chunks split where a plain insert would not.
        std::u32string built;
        for (char32_t c : text) {
            // Any offset from 0 to the size is possible. The final text is therefore a shuffle of
            // the drawn characters, and built, not text, is what the storage must equal.
            const int64_t at = built.empty() ? 0 : int64_t(rng() % (built.size() + 1));
            f.insert(at, std::u32string(1, c));
            built.insert(built.begin() + at, c);
        }
        // Stops here if the storage and the copy differ, since every comparison below relies on
        // their being equal.
        ASSERT_EQ(f.text(), built);
        int destroyed = 0;
        // The addresses of the elements serve as distinct keys, so the vector must not grow while
        // they are in use.
        std::vector<int> keys(4);
        for (int& key : keys) {
            const int64_t at = built.empty() ? 0 : int64_t(rng() % (built.size() + 1));
            f.storage.add_phantom(&key, uint64_t(&key - keys.data() + 1), {at, at, -1},
                                  std::make_unique<counted_phantom>(&destroyed), 0);
        }
        for (int query = 0; query < 10; ++query) {
            const std::u32string& pattern = patterns[rng() % patterns.size()];
            const std::u32string& format = formats[rng() % formats.size()];
            const uint32_t flags = rng() % 4;
            // Ends reach up to two past the size and come in either order, which covers reversed,
            // empty and outside regions.
            const int64_t a = int64_t(rng() % (built.size() + 3));
            const int64_t b = int64_t(rng() % (built.size() + 3));
            SCOPED_TRACE(testing::Message() << "round " << round << " query " << query << " flags " << flags
                                            << " region " << a << ".." << b);
            std::vector<text_region> got;
            std::vector<std::u32string> got_texts;
            region_list expected;
            std::vector<std::u32string> expected_texts;
            bool storage_threw = false;
            bool boost_threw = false;
            // Both searches may fail, and then both must fail. Whatever each had collected by then
            // is still compared below.
            try {
                f.storage.find(pattern, flags, {{a, b, -1}}, got, &format, &got_texts);
            } catch (const RegexError&) {
                storage_threw = true;
            }
            try {
                boost_find(built, pattern, flags, {a, b, -1}, format, expected, expected_texts);
            } catch (const std::exception&) {
                boost_threw = true;
            }
            ASSERT_EQ(storage_threw, boost_threw);
            EXPECT_EQ(pairs(got), expected);
            EXPECT_EQ(got_texts, expected_texts);
        }
    }
}

} // namespace
