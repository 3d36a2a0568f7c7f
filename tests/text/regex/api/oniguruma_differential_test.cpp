// Matching against Oniguruma: seeded random patterns of the supported syntax over a small alphabet
// and random texts. Match start, end and groups must equal Oniguruma's, and the two compile paths
// must agree. What the engine defines differently is left out: $ and \Z are not generated, and
// patterns with ^, \b, \B or lookaheads get texts ending in a sentinel that no pattern consumes,
// so no verdict depends on them at the scan end. Loops whose body can match empty are left out:
// a backtracking matcher ends them after an empty pass, which the thread lists do not reproduce.
// Patterns Oniguruma refuses are skipped.
#include "text/regex/program/fast_regex.h"

#include "text/regex/parse/regex_parser.h"
#include "text/regex/support/oniguruma_oracle.h"
#include "text/regex/support/parsed_pattern.h"
#include "text/regex/support/regex_search.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

namespace {

class match_grammar {
public:
    explicit match_grammar(uint32_t seed) : random_(seed) {}

    // end_sensitive: may use ^, \b, \B and lookaheads, but nothing that consumes the sentinel.
    std::string pattern(bool end_sensitive) {
        end_sensitive_ = end_sensitive;
        return alternation(0);
    }

    std::string text(bool sentinel) {
        static const char* const pieces[] = {"a", "b", "a", "b", "c", "1", " ", "\n", "é", "A"};
        std::string out;
        const size_t n = pick(9);
        for (size_t i = 0; i < n; ++i) {
            out += pieces[pick(std::size(pieces))];
        }
        return sentinel ? out + "#" : out;
    }

private:
    size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random_); }

    std::string alternation(int depth) {
        std::string out = sequence(depth);
        for (size_t more = pick(depth == 0 ? 3 : 2); more > 0; --more) {
            out += "|" + sequence(depth);
        }
        return out;
    }

    std::string sequence(int depth) {
        std::string out;
        for (size_t n = 1 + pick(3); n > 0; --n) {
            out += quantified(depth);
        }
        return out;
    }

    std::string quantified(int depth) {
        std::string item = atom(depth);
        static const char* const quantifiers[] = {"?",  "*",   "+",     "??",     "*?",
                                                  "+?", "{2}", "{1,2}", "{0,2}?", "{2,}"};
        // Oniguruma refuses quantified anchors and lookaheads.
        const bool zero_width = item[0] == '^' || item == "\\A" || item == "\\z" || item == "\\b" ||
                                item == "\\B" || item.rfind("(?=", 0) == 0 || item.rfind("(?!", 0) == 0;
        if (!zero_width && pick(3) == 0) {
            item += quantifiers[pick(std::size(quantifiers))];
        }
        return item;
    }

    std::string atom(int depth) {
        static const char* const plain[] = {"a",    "b",      "c",   "é",   "1",   " ",  "\\n",
                                            "[ab]", "[a-c1]", "\\w", "\\s", "\\d", "\\A"};
        static const char* const consuming_anything[] = {".", "[^a]", "\\W", "\\S", "\\D", "(?m:.)", "\\z"};
        static const char* const positional[] = {"^", "\\b", "\\B"};
        const size_t kind = pick(depth < 3 ? 10 : 6);
        if (kind < 4) {
            return plain[pick(std::size(plain))];
        }
        if (kind == 4) {
            return end_sensitive_ ? positional[pick(std::size(positional))]
                                  : consuming_anything[pick(std::size(consuming_anything))];
        }
        if (kind == 5) {
            // Only the scoped form: Oniguruma lets a bare (?i) take in the alternatives after it.
            return pick(2) == 0 ? "(?i:a)" : "(?i:[Aé])";
        }
        if (kind == 6 || kind == 7) {
            return "(" + alternation(depth + 1) + ")";
        }
        if (kind == 8) {
            return "(?:" + alternation(depth + 1) + ")";
        }
        if (end_sensitive_) {
            return (pick(2) == 0 ? "(?=" : "(?!") + alternation(depth + 1) + ")";
        }
        return "(?:" + alternation(depth + 1) + ")";
    }

    std::mt19937 random_;
    bool end_sensitive_ = false;
};

using nk = regex_node_kind;

bool nullable(const regex_node* node) {
    switch (node->kind) {
    case nk::concat:
        return nullable(node->a.first) && nullable(node->b.second);
    case nk::alternation:
        return nullable(node->a.first) || nullable(node->b.second);
    case nk::literal:
    case nk::any:
    case nk::any_but_newline:
    case nk::set:
        return false;
    case nk::plus:
    case nk::lazy_plus:
    case nk::capture:
        return nullable(node->a.first);
    case nk::repeat:
    case nk::lazy_repeat:
        return node->b.repeat.minimum == 0 || nullable(node->a.first);
    default:
        return true;
    }
}

// A loop whose body can match empty: a backtracking matcher ends such a loop after an empty pass
// with that pass's groups, which a thread-list matcher does not reproduce.
bool has_nullable_loop(const regex_node* node) {
    switch (node->kind) {
    case nk::concat:
    case nk::alternation:
        return has_nullable_loop(node->a.first) || has_nullable_loop(node->b.second);
    case nk::literal:
    case nk::any:
    case nk::any_but_newline:
    case nk::set:
    case nk::empty:
    case nk::assertion:
        return false;
    case nk::star:
    case nk::lazy_star:
    case nk::plus:
    case nk::lazy_plus:
        return nullable(node->a.first) || has_nullable_loop(node->a.first);
    case nk::repeat:
    case nk::lazy_repeat:
        return ((node->b.repeat.maximum == 0 || node->b.repeat.maximum > 1) && nullable(node->a.first)) ||
               has_nullable_loop(node->a.first);
    default:
        return has_nullable_loop(node->a.first);
    }
}

std::string printable(const std::string& text) {
    std::string out;
    for (char c : text) {
        out += c == '\n' ? std::string("\\n") : std::string(1, c);
    }
    return out;
}

class oniguruma_differential : public testing::TestWithParam<uint32_t> {};

TEST_P(oniguruma_differential, matches_equal_oniguruma_on_the_agreeing_subset) {
    const uint32_t seed = test_seed() + GetParam();
    match_grammar grammar(seed);
    int failures = 0;
    for (int round = 0; round < 400 && failures < 5; ++round) {
        const bool end_sensitive = round % 2 == 1;
        const std::string pattern = grammar.pattern(end_sensitive);
        const parsed_pattern parsed(pattern);
        ASSERT_NE(parsed.tree, nullptr) << "pattern " << printable(pattern) << ": " << parsed.error.message;
        if (has_nullable_loop(parsed.tree)) {
            continue;
        }
        fast_regex direct;
        fast_regex graph;
        regex_parse_error error;
        ASSERT_TRUE(direct.compile(pattern, regex_compile_direct, &error))
            << "pattern " << printable(pattern) << ": " << error.message << " (seed " << seed << ")";
        if (!graph.compile(pattern, 0, &error)) {
            // Nested bounded repeats may outgrow the graph's limits; that is a clean refusal.
            EXPECT_TRUE(error.message == "Pattern too large" || error.message == "Pattern nested too deeply")
                << "pattern " << printable(pattern) << ": " << error.message << " (seed " << seed << ")";
            continue;
        }
        for (int t = 0; t < 4; ++t) {
            const std::string text = grammar.text(end_sensitive);
            const std::string expected = oniguruma_search(pattern, text);
            if (expected == "error") {
                // Oniguruma refuses some quantified zero-width groups that the engine accepts.
                break;
            }
            const std::string by_direct = search_text(direct, text);
            const std::string by_graph = search_text(graph, text);
            // Only an empty match can reach past the sentinel, where lookaheads do not run.
            const std::string at_end = std::to_string(text.size()) + "-" + std::to_string(text.size());
            if (end_sensitive && (by_graph.rfind(at_end, 0) == 0 || by_direct.rfind(at_end, 0) == 0)) {
                continue;
            }
            if (by_direct != expected || by_graph != expected || search_text_utf32(graph, text) != expected) {
                ++failures;
                ADD_FAILURE() << "pattern " << printable(pattern) << " text \"" << printable(text)
                              << "\" seed " << seed << ": Oniguruma " << expected << ", direct " << by_direct
                              << ", graph " << by_graph;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(shards, oniguruma_differential, testing::Range(0u, 4u));

} // namespace
