// Searches on hostile patterns keep their memory and work bounded: capture records no thread can
// report are dropped, and lookahead work past the search's allowance gives up cleanly.
#include "text/regex/api/fast_regex_set.h"
#include "text/regex/match/capture_compaction.h"
#include "text/regex/match/match_scratch.h"
#include "text/regex/parse/regex_parser.h"
#include "text/regex/program/fast_regex.h"
#include "text/regex/support/regex_search.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <string>
#include <vector>

namespace {

std::string repeat(const std::string& part, size_t times) {
    std::string out;
    for (size_t i = 0; i < times; ++i) {
        out += part;
    }
    return out;
}

// The capture records a scratch holds after its last search.
uint32_t kept_records(match_scratch& scratch) {
    capture_log log = scratch.take_log(false);
    const uint32_t capacity = log.capacity;
    scratch.keep_log(log);
    return capacity;
}

struct searched {
    std::string found;
    uint32_t records;
};

searched search_bounded(const std::string& pattern, const std::string& text, uint64_t lookahead_work) {
    fast_regex regex;
    regex_parse_error error;
    EXPECT_TRUE(regex.compile(pattern, 0, &error)) << pattern << ": " << error.message;
    match_scratch scratch;
    scratch.set_lookahead_work(lookahead_work);
    regex_span found{};
    std::vector<regex_span> groups;
    const substring all(text);
    std::string out = "none";
    if (regex.match_captures_in(all, all, &found, &groups, scratch)) {
        out = std::to_string(found.first - text.data()) + "-" + std::to_string(found.second - text.data());
        for (const regex_span& g : groups) {
            out += g.first == nullptr ? std::string("|-")
                                      : "|" + std::to_string(g.first - text.data()) + "-" +
                                            std::to_string(g.second - text.data());
        }
    } else if (scratch.failure() != nullptr) {
        out = std::string("error: ") + scratch.failure();
    }
    return {out, kept_records(scratch)};
}

TEST(bounded_search, capture_records_stay_proportional_to_live_threads) {
    // Without compaction every save of every thread stays: these append hundreds of thousands
    // of records.
    const std::string loop_text = repeat("ab", 40'000) + "c";
    const searched loop = search_bounded("(?:(a)|(b))*c", loop_text, default_lookahead_work);
    EXPECT_EQ(loop.found, "0-80001|79998-79999|79999-80000");
    EXPECT_LE(loop.records, 1u << 17);

    const std::string row = "x" + std::string(5'000, 'a') + "b";
    const searched groups = search_bounded(repeat("(a)", 100) + "b", row, default_lookahead_work);
    EXPECT_EQ(groups.found.substr(0, groups.found.find('|')), "4901-5002");
    EXPECT_EQ(groups.found.substr(groups.found.rfind('|')), "|5000-5001");
    EXPECT_LE(groups.records, 1u << 17);
}

TEST(bounded_search, lookahead_work_past_the_allowance_gives_up_cleanly) {
    const std::string as(4'000, 'a');
    const struct {
        const char* pattern;
        std::string text;
        uint64_t work;
        const char* expected;
    } cases[] = {
        // Each lookahead scans to the text end from every position: the square of the text.
        {"(?:(?=(a+))a)*b", as, 100'000, "error: match too complex"},
        {"(?:(?!a*b)a)*c", as, 100'000, "error: match too complex"},
        {"(?:(?=a*b)a)*c", as, 100'000, "error: match too complex"},
        // Within the allowance the same patterns match as usual.
        {"(?:(?=(a+))a)*b", "aab", 100'000, "0-3|1-2"},
        {"(?:(?!a*b)a)*c", "aac", 100'000, "0-3"},
        {"(?:(?=a*b)a)*c", "aabc", 100'000, "3-4"},
        // Plain patterns spend none of it.
        {"a*c", as, 1, "none"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(search_bounded(c.pattern, c.text, c.work).found, c.expected) << c.pattern;
    }
}

// Each lookahead nesting level holds buffers sized by the whole program, so a thousand levels of a
// program this size would take several hundred MB: the search gives up as too complex once its
// levels would pass 64 MiB, and a shallower nesting of the same program still matches.
TEST(bounded_search, deep_lookahead_nesting_stays_within_the_search_buffer_bound) {
    const std::string text = "b" + std::string(1200, 'a');
    const substring all(text);
    struct nesting_case {
        size_t depth;
        bool gives_up;
    };
    for (const nesting_case& c : {nesting_case{1000, true}, nesting_case{20, false}}) {
        SCOPED_TRACE(c.depth);
        const std::string pattern = repeat("(?=a", c.depth) + repeat(")", c.depth) + "a";
        fast_regex regex;
        regex_parse_error error;
        ASSERT_TRUE(regex.compile(pattern, 0, &error)) << error.message;
        match_scratch scratch;
        regex_span found{};
        std::vector<regex_span> groups;
        const bool matched = regex.match_captures_in(all, all, &found, &groups, scratch);
        if (c.gives_up) {
            EXPECT_FALSE(matched);
            ASSERT_NE(scratch.failure(), nullptr);
            EXPECT_STREQ(scratch.failure(), match_too_complex);
        } else {
            ASSERT_TRUE(matched);
            EXPECT_EQ(scratch.failure(), nullptr);
            EXPECT_EQ(found.first - text.data(), 1);
            EXPECT_EQ(found.second - text.data(), 2);
        }
        EXPECT_GT(scratch.reserved_bytes(), 0u);
        EXPECT_LE(scratch.reserved_bytes(), max_search_buffer_bytes);
    }
}

TEST(bounded_search, a_search_that_gave_up_says_so_until_the_next_search) {
    fast_regex regex;
    ASSERT_TRUE(regex.compile("(?:(?!a*b)a)*c", 0));
    match_scratch scratch;
    scratch.set_lookahead_work(10'000);
    const std::string long_text(2'000, 'a');
    const std::string short_text = "aac";
    regex_span found{};
    EXPECT_FALSE(
        regex.match_captures_in(substring(long_text), substring(long_text), &found, nullptr, scratch));
    EXPECT_STREQ(scratch.failure(), match_too_complex);
    EXPECT_TRUE(
        regex.match_captures_in(substring(short_text), substring(short_text), &found, nullptr, scratch));
    EXPECT_EQ(scratch.failure(), nullptr);

    // The UTF-32 set search reports through its scratch alike.
    fast_regex_set set;
    const std::string pattern = "(?:(?!a*b)a)*c";
    set.compile(nullptr, {pattern_spec{substring(pattern)}});
    const std::u32string units(2'000, U'a');
    regex_span32 where{};
    EXPECT_EQ(set.search(units.data(), units.data() + units.size(), units.data(), units.data() + units.size(),
                         0, &where, nullptr, scratch, {}),
              -1);
    EXPECT_STREQ(scratch.failure(), match_too_complex);
}

TEST(bounded_search, compaction_keeps_the_newest_record_per_slot_and_shares_equal_heads) {
    static const char text[] = "0123456789";
    capture_log log;
    const auto add = [&](uint32_t previous, uint32_t slot, int at) {
        if (log.count == log.capacity) {
            ASSERT_TRUE(log.grow());
        }
        log.records[log.count] = capture_record{previous, slot, text + at};
        ++log.count;
    };
    // Chain a: slot 0 at 1, slot 1 at 2, slot 0 again at 3. Chain b forks from the first record.
    add(no_capture, 0, 1); // 0
    add(0, 1, 2);          // 1
    add(1, 0, 3);          // 2 (head a)
    add(0, 1, 5);          // 3 (head b)
    add(no_capture, 0, 9); // 4 (nobody's)
    uint32_t a = 2;
    uint32_t b = 3;
    uint32_t a_again = 2;
    uint32_t none = no_capture;
    uint32_t* heads[] = {&a, &b, &a_again, &none};
    capture_compaction work;
    ASSERT_TRUE(compact_capture_log(log, heads, 4, work));
    EXPECT_EQ(log.count, 4u);
    EXPECT_EQ(a, a_again);
    EXPECT_EQ(none, no_capture);
    const auto chain = [&](uint32_t head) {
        std::string out;
        for (uint32_t at = head; at != no_capture; at = log.records[at].previous) {
            out += std::to_string(log.records[at].slot) + "@" +
                   std::to_string(static_cast<const char*>(log.records[at].position) - text) + " ";
        }
        return out;
    };
    EXPECT_EQ(chain(a), "0@3 1@2 ");
    EXPECT_EQ(chain(b), "1@5 0@1 ");
    std::free(log.records);
}

} // namespace
