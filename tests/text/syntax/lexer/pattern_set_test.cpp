// Pattern sets over both engines: which pattern wins where, with which groups; what is searched
// again within one generation; which caches are shared; and the backtracking limit.
#include "text/regex/match/match_scratch.h"
#include "text/syntax/lexer/pattern_set.h"
#include "tools/support/log_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// "index start-end" in code points, then "|start-end" or "|-" per group; "-1" without a match.
std::string describe(int32_t winner, const std::u32string& text, regex_span32 found,
                     const std::vector<regex_span32>& groups) {
    // Without a winner there is no range to print, so found is not read.
    if (winner < 0)
        return std::to_string(winner);
    const char32_t* begin = text.data();
    std::string out = std::to_string(winner) + " " + std::to_string(found.first - begin) + "-" +
                      std::to_string(found.second - begin);
    // A group that took no part in the match has a null start: "(b)|(a)" on "ab" prints "1
    // 0-1|-|0-1".
    for (const regex_span32& g : groups)
        out += g.first == nullptr
                   ? "|-"
                   : "|" + std::to_string(g.first - begin) + "-" + std::to_string(g.second - begin);
    return out;
}

// The set and scratch live on between searches, which is what lets a test observe results being
// reused within a generation.
struct searcher {
    pattern_caches caches;
    pattern_set set;
    match_scratch scratch;

    explicit searcher(const std::vector<pattern_entry>& patterns) { set.compile(patterns, false, caches); }

    // The start position is also passed as the exclusion point, where the patterns in excluded may
    // not win with an empty match. Calls that share a nonzero generation must use the same text,
    // since results may carry over; the default 0 is for searches that stand alone.
    std::string search(const std::u32string& text, size_t from = 0, uint32_t generation = 0,
                       const std::vector<uint32_t>& excluded = {}) {
        regex_span32 found{};
        std::vector<regex_span32> groups;
        const char32_t* begin = text.data();
        const int32_t winner = set.search(scratch, generation, begin + from, begin + text.size(), begin,
                                          begin + text.size(), &found, &groups, excluded, begin + from);
        return describe(winner, text, found, groups);
    }
};

// A pattern's place in the list is the index a search reports as the winner.
std::vector<pattern_entry> entries(const std::vector<std::string>& texts) {
    std::vector<pattern_entry> out;
    for (const std::string& text : texts)
        out.push_back({text, 0, -1});
    return out;
}

// The earliest match wins, whichever engine found it, and a tie goes to the lower index. On "x
// aa", "x+" wins at 0 although it is listed second; "(\w)\1" and "a(a)" both match at 2, so their
// order decides, and the group shows which one won: 2-3 or 3-4. Positions count from the start of
// the text even when the search begins later.
TEST(pattern_set, winners_ranges_and_groups_across_both_engines) {
    struct search_case {
        std::vector<std::string> patterns;
        std::u32string subject;
        size_t from;
        std::string expected;
    };
    // (\w)\1 needs a back-reference, so Oniguruma takes it; the rest are our engine's.
    const search_case cases[] = {
        {{"[a-z]+", "\\d+"}, U"  ab 12", 0, "0 2-4"},
        {{"[a-z]+", "\\d+"}, U"  ab 12", 4, "1 5-7"},
        {{"[a-z]+", "\\d+"}, U"  ++", 0, "-1"},
        {{"(\\w)\\1", "x+"}, U"x aa", 0, "1 0-1"},
        {{"(\\w)\\1", "a(a)"}, U"x aa", 0, "0 2-4|2-3"},
        {{"a(a)", "(\\w)\\1"}, U"x aa", 0, "0 2-4|3-4"},
        {{"(\\w)\\1", "(b)|(a)"}, U"ab", 0, "1 0-1|-|0-1"},
        {{"(z)?(\\w)\\2"}, U"cc", 0, "0 0-2|-|0-1"},
        {{}, U"anything", 0, "-1"},
    };
    for (const search_case& c : cases) {
        searcher s(entries(c.patterns));
        EXPECT_EQ(s.search(c.subject, c.from), c.expected)
            << testing::PrintToString(c.patterns) << " from " << c.from;
    }
}

TEST(pattern_set, an_all_own_set_never_reaches_oniguruma) {
    pattern_set_counters& counters = pattern_set_statistics();
    // The counters are shared by the whole process, so the tests compare against values copied
    // beforehand, not against zero.
    const uint64_t compiles = counters.oniguruma_compiles;
    const uint64_t searches = counters.oniguruma_searches;
    searcher s(entries({"if|else", "[0-9]+(\\.[0-9]+)?", "\"[^\"]*\""}));
    EXPECT_TRUE(s.set.all_own());
    EXPECT_EQ(s.search(U"x = 1.5 if \"s\"", 0), "1 4-7|5-7");
    EXPECT_EQ(s.search(U"x = 1.5 if \"s\"", 7), "0 8-10") << "groups are the winner's own";
    EXPECT_EQ(counters.oniguruma_compiles, compiles);
    EXPECT_EQ(counters.oniguruma_searches, searches);

    searcher mixed(entries({"if", "(a)\\1"}));
    EXPECT_FALSE(mixed.set.all_own());
    // The compile is counted before any search has run.
    EXPECT_EQ(counters.oniguruma_compiles, compiles + 1);
}

// An empty win does not move the position forward, so without the exclusion the same pattern would
// win there again. Excluding index 0 lets "y" take 0-1.
TEST(pattern_set, an_excluded_pattern_cannot_win_empty_at_the_exclusion_point) {
    for (const std::string& empty : {std::string("x*"), std::string("(?=y)\\G")}) {
        searcher s(entries({empty, "y"}));
        EXPECT_EQ(s.search(U"y", 0), "0 0-0") << empty;
        EXPECT_EQ(s.search(U"y", 0, 0, {0}), "1 0-1") << empty;
    }
}

TEST(pattern_set, a_generation_reuses_results_that_still_lie_ahead) {
    pattern_set_counters& counters = pattern_set_statistics();
    searcher s(entries({"end", "(e)\\1d"}));
    // "eed" lies at 6-9 and "end" at 10-13, so each engine has one result, and the searches from
    // 0, 2 and 4 all start before both.
    const std::u32string line = U"a b c eed end";
    const uint64_t own = counters.own_searches;
    const uint64_t onig = counters.oniguruma_searches;
    EXPECT_EQ(s.search(line, 0, 7), "1 6-9|6-7");
    EXPECT_EQ(s.search(line, 2, 7), "1 6-9|6-7");
    EXPECT_EQ(s.search(line, 4, 7), "1 6-9|6-7");
    EXPECT_EQ(counters.own_searches, own + 1) << "the own result at 10 still lies ahead";
    EXPECT_EQ(counters.oniguruma_searches, onig + 1) << "the Oniguruma result at 6 still lies ahead";
    // Past the cached Oniguruma match both engines search again, and so does a new generation.
    EXPECT_EQ(s.search(line, 9, 7), "0 10-13");
    EXPECT_EQ(counters.oniguruma_searches, onig + 2);
    EXPECT_EQ(s.search(line, 0, 8), "1 6-9|6-7");
    // The two own searches are the first of generation 7 and the one of generation 8; from 9, the
    // result at 10 was still ahead. Oniguruma's result at 6 was not, hence its extra search.
    EXPECT_EQ(counters.own_searches, own + 2) << "a result at from may be excluded, so it is not reused";
    EXPECT_EQ(counters.oniguruma_searches, onig + 3);
}

TEST(pattern_set, own_programs_are_shared_by_lexers_and_oniguruma_patterns_within_one) {
    pattern_set_counters& counters = pattern_set_statistics();
    const std::vector<pattern_entry> list = entries({"shared-list-[0-9]+", "(q)\\1", "other"});
    const uint64_t builds = counters.own_builds;
    const uint64_t compiles = counters.oniguruma_compiles;
    pattern_caches first_lexer;
    pattern_caches second_lexer;
    pattern_set a, b, c;
    // The first two sets share a lexer's caches and the third has others, which separates what is
    // shared within a lexer from what is shared by the process.
    a.compile(list, false, first_lexer);
    b.compile(list, false, first_lexer);
    c.compile(list, false, second_lexer);
    EXPECT_EQ(counters.own_builds, builds + 1) << "one program per list in the process";
    EXPECT_EQ(a.own().get(), c.own().get());
    EXPECT_EQ(own_set_cache_lookup(pattern_list_key(list), nullptr).get(), a.own().get());
    // One compile for a and one for c; b finds the pattern in the caches it shares with a.
    EXPECT_EQ(counters.oniguruma_compiles, compiles + 2) << "one Oniguruma pattern per lexer";

    // Oniguruma-only sets build nothing of ours and keep out of the shared caches.
    pattern_set only;
    only.compile(entries({"unshared-[a-z]+"}), true, first_lexer);
    EXPECT_EQ(counters.own_builds, builds + 1);
    EXPECT_EQ(own_set_cache_lookup(pattern_list_key(entries({"unshared-[a-z]+"})), nullptr).get(), nullptr);
    match_scratch scratch;
    const std::u32string text = U"a unshared-xy";
    regex_span32 found{};
    EXPECT_EQ(only.search(scratch, 0, text.data(), text.data() + text.size(), text.data(),
                          text.data() + text.size(), &found, nullptr, {}, nullptr),
              0);
    EXPECT_EQ(found.first - text.data(), 2);
}

TEST(pattern_set, the_backtracking_limit_is_logged_and_finds_nothing) {
    oniguruma::set_retry_limit_in_match(1000);
    test_support::log_capture log;
    // The back-reference sends this pattern to Oniguruma. With no "c" in the subject, it tries
    // every split of the run into "a" and "aa": 8 ways for five letters, over 165 million for
    // forty.
    searcher s(entries({"(a|aa)+\\1?c", "b"}));
    const std::u32string subject = std::u32string(40, U'a') + U"b";
    // The "b" at 40 would match the second pattern, but reaching the limit ends the whole search
    // without a winner.
    EXPECT_EQ(s.search(subject), "-1");
    // The setting is not tied to this set, so it is put back before anything else is searched.
    oniguruma::set_retry_limit_in_match(oniguruma::retry_limit_in_match);
    EXPECT_TRUE(log.contains("hit backtracking limit while syntax highlighting file"))
        << testing::PrintToString(log.lines());
    EXPECT_EQ(s.search(U"b"), "1 0-1") << "the next search goes on as usual";
}

// The back-reference leaves the pattern to Oniguruma, whose error reaches the caller of compile
// instead of waiting for the first search.
TEST(pattern_set, a_pattern_oniguruma_refuses_fails_the_compile) {
    pattern_caches caches;
    pattern_set set;
    EXPECT_THROW(set.compile(entries({"(?<=a+)\\1"}), false, caches), oniguruma::regex_error);
}

} // namespace
