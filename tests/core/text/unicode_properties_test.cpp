// Unicode 11.0 properties: folding, variants, categories and extenders compared with the Unicode
// Character Database on every code point; character classes, class names and grapheme stepping.
#include "core/text/grapheme.h"
#include "core/text/unicode.h"
#include "core/text/unicode_properties.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The database of Debian's unicode-data package (a newer Unicode), cut back to 11.0 by age.
struct unicode_11_data {
    // One entry per code point, unassigned until database() fills it in. Code points that the
    // files do not list, or that came after 11.0, keep this value.
    std::vector<uint8_t> category = std::vector<uint8_t>(0x110000, category_cn);
    // Holds only code points that fold to something else; folded() answers for the rest.
    std::map<uint32_t, uint32_t> folding;
    // Stays false when one of the files cannot be opened, so a test must check it before it trusts
    // the two tables.
    bool loaded = false;
};

// The order must be that of the category constants: database() stores a position in this array as
// the category, and the failure messages use a category as the position.
const char* const category_names[] = {"Lu", "Ll", "Lt", "Lm", "Lo", "Mn", "Mc", "Me", "Nd", "Nl",
                                      "No", "Pc", "Pd", "Ps", "Pe", "Pi", "Pf", "Po", "Sm", "Sc",
                                      "Sk", "So", "Zs", "Zl", "Zp", "Cc", "Cf", "Cs", "Co", "Cn"};

// Cuts off the '#' comment, splits at semicolons and trims spaces. "0041; C; 0061; # x" gives
// "0041", "C", "0061" and an empty field, while a blank line or a pure comment gives no field at
// all, which callers have to allow for.
std::vector<std::string> fields_of(const std::string& line) {
    std::vector<std::string> fields;
    std::string data = line.substr(0, line.find('#'));
    std::stringstream stream(data);
    std::string field;
    while (std::getline(stream, field, ';')) {
        const size_t first = field.find_first_not_of(' ');
        const size_t last = field.find_last_not_of(' ');
        // A field of nothing but spaces has no first position, and substr would throw on npos.
        fields.push_back(first == std::string::npos ? "" : field.substr(first, last - first + 1));
    }
    return fields;
}

// Reads the files once, on the first call, and shares the result afterwards. The ages have to be
// read first, because the passes over categories and foldings both ask which code points were
// assigned in 11.0.
const unicode_11_data& database() {
    static const unicode_11_data data = [] {
        unicode_11_data d;
        const std::string folder = "/usr/share/unicode/";
        std::vector<bool> assigned(0x110000);
        std::ifstream age(folder + "DerivedAge.txt");
        std::ifstream characters(folder + "UnicodeData.txt");
        std::ifstream folding(folder + "CaseFolding.txt");
        if (!age || !characters || !folding) {
            return d;
        }
        for (std::string line; std::getline(age, line);) {
            const auto f = fields_of(line);
            if (f.size() < 2 || f[0].empty()) {
                continue;
            }
            // An entry is one code point or a range such as "0000..001F". stoul stops at the first
            // dot, so the lower end can be read from the uncut field.
            const size_t dots = f[0].find("..");
            const uint32_t low = std::stoul(f[0], nullptr, 16);
            const uint32_t high =
                dots == std::string::npos ? low : std::stoul(f[0].substr(dots + 2), nullptr, 16);
            // The version is compared as two numbers; as text, "9.0" would sort after "11.0".
            const int major = std::stoi(f[1]);
            const int minor = std::stoi(f[1].substr(f[1].find('.') + 1));
            if (major < 11 || (major == 11 && minor == 0)) {
                for (uint32_t c = low; c <= high; ++c) {
                    assigned[c] = true;
                }
            }
        }
        // Large blocks take two lines, one named "First>" and one "Last>". The first only records
        // where the block starts, and the second fills everything from there to its own code
        // point.
        uint32_t range_start = 0;
        for (std::string line; std::getline(characters, line);) {
            const auto f = fields_of(line);
            const uint32_t c = std::stoul(f[0], nullptr, 16);
            if (f[1].find(", First>") != std::string::npos) {
                range_start = c;
                continue;
            }
            const uint32_t low = f[1].find(", Last>") != std::string::npos ? range_start : c;
            uint8_t g = 0;
            // Turns the two-letter name into its position. The search has no end test, so it
            // relies on each category in the file being listed in category_names.
            while (f[2] != category_names[g]) {
                ++g;
            }
            for (uint32_t x = low; x <= c; ++x) {
                // The file also lists later characters; these keep category_cn.
                if (assigned[x]) {
                    d.category[x] = g;
                }
            }
        }
        // Unicode 12.0 made the two Vedic ardhavisarga signs letters; 11.0 has them as marks.
        d.category[0x1CF2] = d.category[0x1CF3] = category_mc;
        for (std::string line; std::getline(folding, line);) {
            const auto f = fields_of(line);
            // Keeps the common and simple foldings, which map to one code point. The full ones may
            // map to several and the Turkic ones are language-specific, so U+0130, which has only
            // those two kinds, gets no entry.
            if (f.size() < 3 || (f[1] != "C" && f[1] != "S")) {
                continue;
            }
            const uint32_t from = std::stoul(f[0], nullptr, 16);
            const uint32_t to = std::stoul(f[2], nullptr, 16);
            // Both ends must exist in 11.0, since a later character can bring a new folding for an
            // older one.
            if (assigned[from] && assigned[to]) {
                d.folding[from] = to;
            }
        }
        d.loaded = true;
        return d;
    }();
    return data;
}

// A code point without an entry folds to itself.
uint32_t folded(uint32_t c) {
    const auto& folding = database().folding;
    const auto it = folding.find(c);
    return it == folding.end() ? c : it->second;
}

TEST(unicode_properties, folding_and_categories_match_the_unicode_11_data_on_every_code_point) {
    const unicode_11_data& data = database();
    ASSERT_TRUE(data.loaded) << "the Unicode Character Database (Debian unicode-data) is missing";
    // Ends the walk once 20 mismatches are reached, so that a wrong table does not flood the
    // output. One code point can add up to three.
    size_t mismatches = 0;
    for (uint32_t c = 0; c <= 0x10FFFF && mismatches < 20; ++c) {
        if (to_lower_codepoint(c) != folded(c)) {
            ADD_FAILURE() << "folding of U+" << std::hex << c << ": " << to_lower_codepoint(c) << " not "
                          << folded(c);
            ++mismatches;
        }
        if (unicode_category(c) != data.category[c]) {
            ADD_FAILURE() << "category of U+" << std::hex << c << ": " << category_names[unicode_category(c)]
                          << " not " << category_names[data.category[c]];
            ++mismatches;
        }
        // The extenders are the three mark categories plus U+1F3FB to U+1F3FF. Those emoji
        // modifiers are symbols by category and have to be added by range.
        const bool mark = data.category[c] == category_mn || data.category[c] == category_mc ||
                          data.category[c] == category_me;
        if (is_grapheme_extend(c) != (mark || (c >= 0x1F3FB && c <= 0x1F3FF))) {
            ADD_FAILURE() << "grapheme extender U+" << std::hex << c;
            ++mismatches;
        }
    }
}

TEST(unicode_properties, case_variants_cycle_through_each_folding_class_in_ascending_order) {
    ASSERT_TRUE(database().loaded);
    // Groups the code points by the one they fold to. The target is inserted too, because it has
    // no folding entry of its own, and the set keeps the members in ascending order.
    std::map<uint32_t, std::set<uint32_t>> classes;
    for (const auto& [from, to] : database().folding) {
        classes[to].insert(from);
        classes[to].insert(to);
    }
    std::map<uint32_t, uint32_t> expected;
    for (const auto& [key, members] : classes) {
        for (auto it = members.begin(); it != members.end(); ++it) {
            const auto next = std::next(it);
            // Each member leads to the next larger one and the largest back to the smallest:
            // U+004B to U+006B to U+212A and back to U+004B.
            expected[*it] = next == members.end() ? *members.begin() : *next;
        }
    }
    for (uint32_t c = 0; c <= 0x10FFFF; ++c) {
        const auto it = expected.find(c);
        // A code point outside every class is its own only variant.
        ASSERT_EQ(next_case_variant(c), it == expected.end() ? c : it->second) << "U+" << std::hex << c;
    }
}

TEST(unicode_properties, documented_case_and_category_results) {
    struct fold_case {
        uint32_t code_point;
        uint32_t lower;
        // In these rows a code point that folds to another is its own canonical form, and a
        // folding target gets the smallest other member of its class, or itself if it is alone.
        // Members of one class therefore need not share the value: 'k' gives 'K', but U+212A gives
        // itself.
        uint32_t canonical;
    };
    const fold_case cases[] = {
        {'A', 'a', 'A'},
        {'a', 'a', 'A'},
        {'k', 'k', 'K'},          // not U+212A KELVIN SIGN, which is larger
        {0x212A, 'k', 0x212A},    // folds to something else: already an upper-case form
        {0x130, 0x130, 0x130},    // no simple folding
        {0x13A0, 0x13A0, 0xAB70}, // Cherokee folds to the capital letters
        {0xAB70, 0x13A0, 0xAB70},
        {0x10400, 0x10428, 0x10400},
        {0x10428, 0x10428, 0x10400},
        {0x1E900, 0x1E922, 0x1E900}, // Adlam, added in Unicode 9.0
        {0x16E60, 0x16E60, 0x16E40}, // Medefaidrin, added in Unicode 11.0
        {0xB5, 0x3BC, 0xB5},
        {0x3BC, 0x3BC, 0xB5}, // MICRO SIGN is the smallest member of its class
        {0x17F, 's', 0x17F},
        {0x3C2, 0x3C3, 0x3C2},
        {0x3C3, 0x3C3, 0x3A3},
        {0xDF, 0xDF, 0x1E9E},
        {0x1C5, 0x1C6, 0x1C5},
        {'1', '1', '1'},
    };
    for (const fold_case& c : cases) {
        EXPECT_EQ(to_lower_codepoint(c.code_point), c.lower) << std::hex << c.code_point;
        EXPECT_EQ(case_fold_canonical(c.code_point), c.canonical) << std::hex << c.code_point;
    }
    EXPECT_EQ(unicode_category(0x4E01), category_lo);
    EXPECT_EQ(unicode_category(0x378), category_cn);
    EXPECT_EQ(unicode_category(0x1FA70), category_cn) << "assigned only after Unicode 11.0";
    EXPECT_EQ(unicode_category(0x10FFFF), category_cn);
    // One past the last code point: input out of range counts as unassigned.
    EXPECT_EQ(unicode_category(0x110000), category_cn);
    EXPECT_EQ(unicode_category(0xD800), category_cs);
    EXPECT_EQ(unicode_category(0xE000), category_co);
    EXPECT_EQ(unicode_category(0x1F3FB), category_sk);
}

TEST(unicode_properties, rfind_nocase_finds_the_last_element_that_folds_alike) {
    const std::u32string text = U"Kak\u212A";
    // The elements at 0, 2 and 3 all fold to 'k', so the search ends at the Kelvin sign. With the
    // range cut to three elements the answer moves to 2, also when the upper-case letter is asked
    // for.
    EXPECT_EQ(u32_rfind_nocase(text, 'k'), text.data() + 3);
    EXPECT_EQ(u32_rfind_nocase(u32_range(text.data(), text.data() + 3), 'K'), text.data() + 2);
    EXPECT_EQ(u32_rfind_nocase(text, 'x'), nullptr);
    EXPECT_EQ(u32_rfind_nocase(u32_range(), 'k'), nullptr);
}

TEST(unicode_is_class, each_mask_with_its_edge_code_points) {
    struct case_ {
        uint32_t code_point;
        uint32_t mask;
        bool expected;
    };
    // Many rows sit on either side of an edge. U+01C5 is a letter (0x20) but not upper case (0x8),
    // the digit U+0661 has 0x40 but the superscript U+00B2 does not, and U+200A has 0x1000 while
    // its neighbour U+200B does not.
    const case_ cases[] = {
        {0x09, 0x1, true},      {0x0E, 0x1, true},    {0x0F, 0x1, false},     {0x85, 0x1, true},
        {0x2028, 0x1, true},    {0x3000, 0x1, true},  {'a', 0x1, false},      {'a', 0x2, true},
        {0x7F, 0x2, false},     {0x378, 0x2, false},  {0xD800, 0x2, false},   {0xE000, 0x2, true},
        {0x7F, 0x4, true},      {'A', 0x8, true},     {'a', 0x8, false},      {'a', 0x10, true},
        {0x1C5, 0x20, true},    {0x1C5, 0x8, false},  {'5', 0x40, true},      {0x661, 0x40, true},
        {0xB2, 0x40, false},    {'!', 0x80, true},    {'$', 0x80, false},     {'_', 0x400, true},
        {0x301, 0x400, true},   {'-', 0x400, false},  {' ', 0x200, true},     {'\t', 0x200, false},
        {'\n', 0x2000, true},   {0x85, 0x2000, true}, {0x2029, 0x2000, true}, {0x0E, 0x2000, false},
        {0xA0, 0x2000, false},  {0xA0, 0x1000, true}, {0x200A, 0x1000, true}, {0x200B, 0x1000, false},
        {'F', 0x100, true},     {'g', 0x100, false},  {0xFF21, 0x100, false}, {'a', 0x800, false},
        {0x4E01, 0x800, false},
    };
    for (const case_& c : cases) {
        EXPECT_EQ(unicode_is_class(c.code_point, c.mask), c.expected)
            << "U+" << std::hex << c.code_point << " mask " << c.mask;
    }
}

TEST(lookup_class_name, exact_then_folded) {
    EXPECT_EQ(lookup_class_name(std::u32string(U"alpha")), 0x20u);
    EXPECT_EQ(lookup_class_name(std::u32string(U"Alpha")), 0x20u) << "found after folding";
    EXPECT_EQ(lookup_class_name(std::u32string(U"XDIGIT")), 0x100u);
    // 0x460 combines 0x20, 0x40 and 0x400: a class name can stand for several bits of the mask,
    // here letters, digits and the bit that '_' and U+0301 have.
    EXPECT_EQ(lookup_class_name(std::u32string(U"w")), 0x460u);
    // A name that merely begins with a known one must not match; 0 means no such class.
    EXPECT_EQ(lookup_class_name(std::u32string(U"alphabet")), 0u);
    EXPECT_EQ(lookup_class_name(std::u32string(U"")), 0u);
    // Looks up each name of the table and expects its own position, so a name listed twice would
    // fail.
    for (size_t i = 0; i < character_class_name_count; ++i) {
        const std::string name = character_class_names[i].name;
        EXPECT_EQ(class_name_index(std::u32string(name.begin(), name.end())), static_cast<int32_t>(i))
            << name;
    }
}

std::string utf8(const std::u32string& code_points) {
    return utf32_to_utf8(code_points);
}

TEST(next_grapheme_boundary, clusters_of_each_kind) {
    struct case_ {
        const char* what;
        std::u32string text;
        size_t cluster_code_points; // the first cluster spans this many code points
    };
    // The CR LF and jamo rows record where this function departs from the standard Unicode
    // segmentation, which keeps both pairs together. Of the three flag letters only the first two
    // pair up.
    const case_ cases[] = {
        {"ASCII", U"ab", 1},
        {"combining accent", U"e\u0301x", 2},
        {"two combining marks", U"e\u0301\u0323x", 3},
        {"flags pair up", U"\U0001F1E9\U0001F1EA\U0001F1EB", 2},
        {"CR LF are two clusters", U"\r\n", 1},
        {"joiner sequence", U"\U0001F468\u200D\U0001F469x", 3},
        {"emoji modifier", U"\U0001F44D\U0001F3FBx", 2},
        {"joiner at the end", U"\U0001F468\u200D", 2},
        {"Hangul jamo are not joined", U"\u1100\u1161", 1},
        {"non-ASCII letter then ASCII", U"\u00E9a", 1},
    };
    for (const case_& c : cases) {
        const std::string text = utf8(c.text);
        // Encoding the same prefix turns the count of code points into bytes: "e" with U+0301
        // gives 1 + 2 = 3.
        const std::string first = utf8(c.text.substr(0, c.cluster_code_points));
        EXPECT_EQ(next_grapheme_boundary(text.data(), text.data() + text.size()) - text.data(),
                  static_cast<ptrdiff_t>(first.size()))
            << c.what;
    }
    // 0xC3 opens a two-byte sequence, but '(' cannot continue it, so the lead byte forms a cluster
    // by itself.
    const std::string malformed = "\xC3(";
    EXPECT_EQ(next_grapheme_boundary(malformed.data(), malformed.data() + 2), malformed.data() + 1)
        << "decoding stops at the offending byte";
    // The literal is in two pieces because a hex escape takes in all hex digits that follow, and
    // 'a' is one.
    const std::string stray = "\x80"
                              "a";
    // The start comes back unchanged, so a loop that steps with this function must end when the
    // pointer does not move.
    EXPECT_EQ(next_grapheme_boundary(stray.data(), stray.data() + 2), stray.data()) << "no progress";
    // 0xCC is the first byte of an encoded combining accent whose second byte is cut off.
    const std::string cut = "e\xCC";
    EXPECT_EQ(next_grapheme_boundary(cut.data(), cut.data() + 2), cut.data() + 1)
        << "an unfinished sequence ends the cluster before it";
}

TEST(next_grapheme_boundary_u32, differs_for_low_second_code_points_and_flags_after_joiners) {
    const std::u32string flags = U"\U0001F1E9\U0001F1EA\U0001F1EB";
    EXPECT_EQ(next_grapheme_boundary_u32(flags.data(), flags.data() + 3), flags.data() + 2);
    const std::u32string accent = U"e\u0301x";
    EXPECT_EQ(next_grapheme_boundary_u32(accent.data(), accent.data() + 3), accent.data() + 2);
    const std::u32string low = U"\U0001F468a";
    EXPECT_EQ(next_grapheme_boundary_u32(low.data(), low.data() + 2), low.data() + 1);
    // The joiner ties the first flag letter to the "a". The UTF-32 function then ends the cluster
    // after three code points, while the UTF-8 one also takes the second flag letter.
    const std::u32string joined_flag = U"a\u200D\U0001F1E9\U0001F1EA";
    EXPECT_EQ(next_grapheme_boundary_u32(joined_flag.data(), joined_flag.data() + 4), joined_flag.data() + 3)
        << "a flag after a joiner does not pair with the next one";
    const std::string utf8_joined = utf8(joined_flag);
    EXPECT_EQ(next_grapheme_boundary(utf8_joined.data(), utf8_joined.data() + utf8_joined.size()),
              utf8_joined.data() + utf8_joined.size())
        << "over UTF-8 it does";
}

TEST(grapheme_text, count_and_substring) {
    EXPECT_EQ(grapheme_count("abc"), 3u);
    // The accented letter, the flag pair and the "x" count as one cluster each.
    EXPECT_EQ(grapheme_count(utf8(U"e\u0301\U0001F1E9\U0001F1EAx")), 3u);
    EXPECT_EQ(grapheme_count("ab\x80"
                             "cd"),
              2u)
        << "counting stops at a malformed byte";
    EXPECT_EQ(grapheme_count(""), 0u);

    const substring abc("abc");
    // The arguments after the text are the clusters to skip and the clusters to take. Taking more
    // than remain is allowed and gives what is there, as the next check shows.
    EXPECT_EQ(grapheme_substring(abc, 3, 1).begin, nullptr) << "nothing left after the skipped clusters";
    EXPECT_EQ(grapheme_substring(abc, 1, 5).to_string(), "bc");
    EXPECT_EQ(grapheme_substring(abc, 0, 2).to_string(), "ab");
    EXPECT_EQ(grapheme_substring(abc, 5, 1).begin, nullptr);
    const substring empty("");
    EXPECT_EQ(grapheme_substring(empty, 2, 1).begin, empty.begin) << "an empty text comes back unchanged";
    const std::string accented = utf8(U"e\u0301a\u0301b");
    // Skipping counts whole clusters: the "e" goes together with its accent, and the "a" is
    // returned with its own.
    EXPECT_EQ(grapheme_substring(accented, 1, 1).to_string(), utf8(U"a\u0301"));
}

TEST(replace_leading_am_vowel, thai_and_lao) {
    // Only the leading vowel changes, and the "x" behind it stays. Old and new vowel both take
    // three bytes in UTF-8, so the length remains the same.
    EXPECT_EQ(replace_leading_am_vowel(utf8(U"\u0E33x")), utf8(U"\u0E32x"));
    EXPECT_EQ(replace_leading_am_vowel(utf8(U"\u0EB3")), utf8(U"\u0EB2"));
}

} // namespace
