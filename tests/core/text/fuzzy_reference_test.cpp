// The matcher against an exhaustive aligner on seeded random inputs: the scores must be equal, also
// on inputs with more alignments than a bounded search would try.
#include "core/text/fuzzy_match.h"

#include "core/text/unicode_properties.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <random>
#include <string>
#include <vector>

namespace {

// Compares the matcher with a search that tries all increasing placements of the pattern in the
// text. random_case fills a reference_aligner, and compare takes its optimum, runs the matcher on
// the same input and requires equal scores. It then feeds the reported positions back into
// alignment_score, so they must earn the score they came with. optimum has to run before
// unbounded, which reads the counters it leaves behind.
struct reference_aligner {
    std::u32string pattern;
    std::u32string text;
    std::vector<int8_t> costs;
    uint32_t flags = 0;

    // Folding wins if both flags are set. Zero means that case must match exactly, and key relies
    // on that to leave characters unchanged.
    int32_t case_penalty() const {
        return flags & fuzzy_fold_case ? 15 : flags & fuzzy_fold_case_strict ? 30 : 0;
    }
    char32_t key(char32_t c) const { return case_penalty() != 0 ? to_lower_codepoint(c) : c; }
    bool equal(char32_t a, char32_t b) const { return key(a) == key(b); }

    // The score of placing the pattern on these increasing text positions.
    int32_t alignment_score(const std::vector<size_t>& at) const {
        int32_t total = 0;
        int run = 0;
        for (size_t k = 0; k < at.size(); ++k) {
            int32_t base = 250;
            if (k > 0) {
                const size_t previous = at[k - 1];
                // After a matched dot the step starts afresh at 250, unless the pattern itself
                // begins with a dot. The run is left as it was: for "o.cp" in "foo.cpp" the dot
                // raises it to 1, the c does not touch it, and the p pays 190 - 15 = 175.
                if (text[previous] == '.' && pattern[0] != '.') {
                    base = 250;
                } else if (at[k] == previous + 1) {
                    // In a run that began at position 0, the previous character sits at index run,
                    // so the two are equal. That ends once run stays at 3: in "abcdefg" the bases
                    // are 160, 140, 120, 100, and then previous is 4 and the base 145.
                    const bool from_start = (flags & fuzzy_start_run_bonus) && previous == size_t(run);
                    base = from_start ? 160 - 20 * run : 190 - 15 * run;
                    // The cap keeps the plain base from falling below 190 - 45 = 145.
                    run = std::min(run + 1, 3);
                } else {
                    run = 0;
                }
            }
            // extend has already matched the two under folding, so a difference here is one of
            // case.
            const int32_t penalty = pattern[k] != text[at[k]] ? case_penalty() : 0;
            // A step never goes below zero: base 100 with cost -128 adds 0 and takes nothing off
            // the other steps.
            total += std::max(0, base + penalty + costs[at[k]]);
        }
        return total - 250 * int32_t(at.size());
    }

    // A single character is left out, so that its cost still counts.
    bool whole_text() const {
        if (pattern.size() < 2 || pattern.size() != text.size() || (flags & fuzzy_no_whole_text))
            return false;
        for (size_t k = 0; k < text.size(); ++k)
            if (!equal(pattern[k], text[k]))
                return false;
        return true;
    }

    // Alignments of two or more characters started: the most states the search could ever push.
    uint64_t partial = 0;
    // Finished alignments. Those of two or more characters are counted in partial as well.
    uint64_t complete = 0;
    // Starting from no_match works with std::min because real scores are lower than it.
    int32_t best = no_match;

    // Depth-first search: at holds the places chosen so far, and each try is taken back before the
    // next. The calls grow steeply with repeated letters, which limits the input sizes the tests
    // can afford. The pattern must not be empty, as optimum ensures.
    void extend(std::vector<size_t>& at) {
        if (at.size() >= 2)
            ++partial;
        if (at.size() == pattern.size()) {
            ++complete;
            best = std::min(best, alignment_score(at));
            return;
        }
        const size_t k = at.size();
        // Starting behind the last chosen place keeps the positions strictly increasing, so no
        // place is used twice.
        for (size_t i = at.empty() ? 0 : at.back() + 1; i < text.size(); ++i) {
            if (!equal(pattern[k], text[i]))
                continue;
            // Restricts where the first pattern character may go. A cost of -40 still passes and
            // -39 does not.
            if (k == 0 && (flags & fuzzy_word_start_first) && costs[i] > -40)
                continue;
            at.push_back(i);
            extend(at);
            at.pop_back();
        }
    }

    // The order of the early answers matters: an empty pattern scores 0 even on an empty text, and
    // the first-character rule comes before the whole-text shortcut. An early answer leaves both
    // counters at 0, so unbounded then holds.
    int32_t optimum() {
        partial = complete = 0;
        best = no_match;
        if (pattern.empty())
            return 0;
        if (text.empty())
            return no_match;
        if ((flags & fuzzy_same_first_char) && !equal(pattern[0], text[0]))
            return no_match;
        if (whole_text())
            return -250 * int32_t(text.size());
        std::vector<size_t> at;
        extend(at);
        return best;
    }

    // Few enough alignments that even a search cut at 64 partial and 256 complete alignments would
    // see them all: the cases beyond show that nothing is cut.
    bool unbounded() const { return pattern.size() < 2 || (partial <= 64 && complete <= 256); }
};

struct matcher_result {
    int32_t score;
    match_position_set positions;
};

matcher_result run_wide(const reference_aligner& r) {
    matcher_result out{};
    const char32_t* p = r.pattern.data();
    const char32_t* t = r.text.data();
    out.score = fuzzy_match_positions(p, p + r.pattern.size(), t, t + r.text.size(), r.costs.data(),
                                      out.positions, r.flags);
    EXPECT_EQ(fuzzy_score(p, p + r.pattern.size(), t, t + r.text.size(), r.costs.data(), r.flags), out.score);
    return out;
}

// The 8-bit members must give the wide members' answers on ASCII texts.
void expect_narrow_agrees(const reference_aligner& r, const matcher_result& wide) {
    // One char per code point is right below 128 alone, and compare calls this just for such
    // alphabets.
    const std::string narrow(r.text.begin(), r.text.end());
    const char32_t* p = r.pattern.data();
    matcher_result out{};
    out.score = fuzzy_match_positions(p, p + r.pattern.size(), narrow.data(), narrow.data() + narrow.size(),
                                      r.costs.data(), out.positions, r.flags);
    EXPECT_EQ(out.score, wide.score);
    EXPECT_EQ(out.positions, wide.positions);
    EXPECT_EQ(fuzzy_score(p, p + r.pattern.size(), narrow.data(), narrow.data() + narrow.size(),
                          r.costs.data(), r.flags),
              wide.score);
}

// Puts down pattern, text, costs and flags, so that a failing case can be rebuilt by hand without
// replaying the seed.
std::string describe(const reference_aligner& r) {
    std::string out = "pattern [";
    for (char32_t c : r.pattern)
        out += c < 128 ? std::string(1, char(c)) : "U+" + std::to_string(uint32_t(c));
    out += "] text [";
    for (char32_t c : r.text)
        out += c < 128 ? std::string(1, char(c)) : "U+" + std::to_string(uint32_t(c));
    out += "] costs";
    for (int8_t c : r.costs)
        out += " " + std::to_string(c);
    return out + " flags " + std::to_string(r.flags);
}

// Both members count cases compared, whatever the outcome: equal those with few alignments,
// bounded those beyond the limits in unbounded.
struct comparison_totals {
    int equal = 0;
    int bounded = 0;
};

void compare(reference_aligner& r, bool ascii, comparison_totals& totals) {
    SCOPED_TRACE(describe(r));
    const int32_t optimum = r.optimum();
    const matcher_result got = run_wide(r);
    if (ascii)
        expect_narrow_agrees(r, got);
    EXPECT_EQ(got.score, optimum);
    if (r.unbounded())
        ++totals.equal;
    else
        ++totals.bounded;
    if (got.score == no_match) {
        EXPECT_TRUE(got.positions.empty());
        return;
    }
    // The reported positions are an alignment that earns the reported score.
    std::vector<size_t> at;
    // The set holds places below 192, so a longer text could lose some and fail the count below.
    // The longest text used here has 190 characters.
    for (size_t i = 0; i < r.text.size(); ++i)
        if (got.positions.test(i))
            at.push_back(i);
    // The shortcut's score does not come from step costs, so alignment_score would not reproduce
    // it.
    if (r.whole_text()) {
        EXPECT_EQ(at.size(), r.text.size());
        return;
    }
    ASSERT_EQ(at.size(), r.pattern.size());
    for (size_t k = 0; k < at.size(); ++k)
        EXPECT_EQ(r.key(r.pattern[k]), r.key(r.text[at[k]]));
    // Several alignments may share the best score, so the positions are judged by what they earn
    // and not against one fixed choice.
    EXPECT_EQ(r.alignment_score(at), got.score);
}

// Both ends of each range are included, so a minimum of 0 also yields empty texts and patterns.
struct case_sizes {
    size_t min_text;
    size_t max_text;
    size_t min_pattern;
    size_t max_pattern;
};

reference_aligner random_case(std::mt19937& random, const std::u32string& alphabet, const case_sizes& sizes) {
    // Four of the sixteen values are 0, so about a quarter of the places cost nothing. -41, -40
    // and -39 surround the word start limit, and -128 and 127 are the ends of int8_t.
    static const int8_t cost_values[] = {-128, -100, -60, -41, -40, -39, -20, -5, 0, 0, 0, 0, 3, 30, 90, 127};
    reference_aligner r;
    const size_t n = std::uniform_int_distribution<size_t>(sizes.min_text, sizes.max_text)(random);
    const size_t m = std::uniform_int_distribution<size_t>(sizes.min_pattern, sizes.max_pattern)(random);
    std::uniform_int_distribution<size_t> letter(0, alphabet.size() - 1);
    std::uniform_int_distribution<size_t> cost(0, std::size(cost_values) - 1);
    for (size_t i = 0; i < n; ++i) {
        r.text.push_back(alphabet[letter(random)]);
        r.costs.push_back(cost_values[cost(random)]);
    }
    // Half the patterns are taken from the text, so that most of them match.
    const bool from_text = n > 0 && random() % 2 == 0;
    for (size_t k = 0; k < m; ++k)
        r.pattern.push_back(from_text ? r.text[letter(random) % n] : alphabet[letter(random)]);
    // Makes the pattern a true subsequence of the text. With n = 5 and m = 2, the shuffled places
    // 3 0 4 1 2 are cut to 3 0 and sorted to 0 3. m must not exceed n, or resize would add places
    // instead of dropping some.
    if (from_text && m <= n && random() % 2 == 0) {
        std::vector<size_t> picks(n);
        for (size_t i = 0; i < n; ++i)
            picks[i] = i;
        std::shuffle(picks.begin(), picks.end(), random);
        picks.resize(m);
        std::sort(picks.begin(), picks.end());
        for (size_t k = 0; k < m; ++k)
            r.pattern[k] = r.text[picks[k]];
    }
    // Draws any combination of the six lowest flag bits, including ones that contradict each
    // other.
    r.flags = uint32_t(random() % 64);
    return r;
}

// The tests add small numbers to this, so that they draw different sequences.
constexpr uint32_t comparison_seed = 0x5eed2026;

// Texts of code points below 128 also go through the 8-bit members.
comparison_totals compare_random(uint32_t seed, const std::u32string& alphabet, const case_sizes& sizes,
                                 int count) {
    std::cout << "seed " << seed << "\n";
    const bool ascii = std::all_of(alphabet.begin(), alphabet.end(), [](char32_t c) { return c < 128; });
    // The generator itself is fixed by the standard, but the distributions and std::shuffle may
    // differ between libraries, so a seed repeats its cases just with the same library.
    std::mt19937 random(seed);
    comparison_totals totals;
    // Stops after the first failing case, which keeps one trace in the output instead of
    // thousands.
    for (int i = 0; i < count && !::testing::Test::HasFailure(); ++i) {
        reference_aligner r = random_case(random, alphabet, sizes);
        compare(r, ascii, totals);
    }
    std::cout << "few alignments " << totals.equal << ", many " << totals.bounded << "\n";
    return totals;
}

} // namespace

TEST(fuzzy_reference, small_ascii_inputs_match_the_exhaustive_optimum) {
    const comparison_totals totals = compare_random(comparison_seed, U"aAbB.c", {0, 10, 0, 4}, 20000);
    EXPECT_GT(totals.equal, 10000);
}

TEST(fuzzy_reference, inputs_with_many_alignments_match_the_exhaustive_optimum) {
    const comparison_totals totals = compare_random(comparison_seed + 1, U"ab", {16, 26, 3, 5}, 300);
    // More than half of the 300 cases must go beyond the limits in unbounded; otherwise the test
    // would say little about crowded inputs.
    EXPECT_GT(totals.bounded, 150);
}

TEST(fuzzy_reference, long_ascii_texts_match_the_exhaustive_optimum) {
    // Places in one and in several 64-bit words (positions are reported below 192 only).
    compare_random(comparison_seed + 3, U"abcdefghijklmnopqrsT.", {40, 190, 2, 4}, 400);
}

// The alphabet has two groups that fold together, é with É and k with K and the Kelvin sign. As it
// is not all ASCII, the 8-bit functions are left out.
TEST(fuzzy_reference, code_points_beyond_ascii_match_the_exhaustive_optimum) {
    const comparison_totals totals =
        compare_random(comparison_seed + 2, U"\u00e9\u00c9k\u212aK.", {0, 9, 0, 4}, 5000);
    EXPECT_GT(totals.equal, 2500);
}

TEST(fuzzy_reference, every_occurrence_is_tried) {
    // The cheap pair sits after a hundred places of x.
    reference_aligner r;
    r.pattern = U"xb";
    r.text = std::u32string(100, U'x') + U"b";
    r.costs.assign(r.text.size(), 0);
    // Just the x at place 99 touches the b and gets the run price of 190, for a score of -60. Any
    // earlier x costs 250 + 250 - 500 = 0.
    EXPECT_EQ(r.optimum(), 250 + 190 - 500);
    // There are a hundred ways to place the pair, more than the 64 partial alignments allowed.
    EXPECT_FALSE(r.unbounded());
    EXPECT_EQ(run_wide(r).score, 250 + 190 - 500);
}
