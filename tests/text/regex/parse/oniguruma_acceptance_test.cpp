// Acceptance against Oniguruma: random patterns from a grammar of the supported syntax and of the
// constructs the engine refuses. The syntax layer falls back to Oniguruma for refused patterns, so
// those must compile there; accepted patterns must compile there too, apart from listed
// deliberate differences.
#include "text/regex/support/oniguruma_oracle.h"
#include "text/regex/support/parsed_pattern.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace {

class pattern_grammar {
public:
    explicit pattern_grammar(uint32_t seed) : random_(seed) {}

    // With refused constructs when unsupported is set. neutral receives the same pattern with each
    // refused construct replaced by a plain group and each escape that Oniguruma reads as a code
    // unit by its code-point form, to tell whether Oniguruma compiles the rest.
    std::string pattern(bool unsupported, std::string& neutral) {
        unsupported_ = unsupported;
        markers_.clear();
        refused_count_ = 0;
        std::string out = alternation(0);
        if (unsupported && refused_count_ == 0) {
            out += refused(0);
        }
        neutral = render(out, false);
        return render(out, true);
    }

private:
    size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random_); }
    template <size_t N>
    const char* one_of(const char* const (&choices)[N]) {
        return choices[pick(N)];
    }

    std::string alternation(int depth) {
        std::string out = sequence(depth);
        const size_t more = pick(depth == 0 ? 3 : 2);
        for (size_t i = 0; i < more; ++i) {
            out += "|" + sequence(depth);
        }
        return out;
    }

    std::string sequence(int depth) {
        std::string out;
        const size_t n = 1 + pick(4);
        for (size_t i = 0; i < n; ++i) {
            if (unsupported_ && pick(8) == 0) {
                out += refused(depth);
                continue;
            }
            out += item(depth);
        }
        return out;
    }

    std::string item(int depth) {
        const size_t kind = pick(depth < 3 ? 10 : 7);
        std::string atom;
        bool quantifiable = true;
        switch (kind) {
        case 0:
        case 1:
        case 2:
            atom = literal();
            break;
        case 3:
            atom = one_of({".", "\\w", "\\W", "\\s", "\\S", "\\d", "\\D", "\\h", "\\H", "\\p{L}", "\\p{Lu}",
                           "\\P{Nd}", "\\p{^Zs}"});
            break;
        case 4:
            atom = char_class(depth);
            break;
        case 5:
            atom = one_of({"^", "$", "\\A", "\\z", "\\Z", "\\b", "\\B"});
            quantifiable = false;
            break;
        case 6:
            atom = one_of({"\\x{E9}", "\\x{1F600}", "\\t", "\\n", "\\e", "\\cA", "\\C-b", "\\M-a", "\\.",
                           "\\-", "\\/", "\\{"});
            // Oniguruma reads these as raw code units under UTF-32 (a listed difference), so they
            // stay out of the patterns whose fallback must compile.
            if (!unsupported_ && pick(4) == 0) {
                atom = pick(2) == 0 ? marker("\\x41", "\\x{41}") : marker("\\012", "\\n");
            }
            break;
        default: {
            const char* open = one_of({"(", "(?:", "(?i:", "(?m:", "(?-i:", "(?i-m:", "(?=", "(?!"});
            atom = std::string(open) + alternation(depth + 1) + ")";
            quantifiable = open[0] != '(' || open[1] != '?' || (open[2] != '=' && open[2] != '!');
            break;
        }
        }
        if (quantifiable && pick(3) == 0) {
            atom += quantifier();
        }
        if (pick(20) == 0) {
            atom = std::string(one_of({"(?i)", "(?m)", "(?-i)"})) + atom;
        }
        return atom;
    }

    std::string literal() {
        return one_of({"a", "b", "k", "K", "z", "0", "7", "_", "-", "\xC3\xA9", "\xE2\x82\xAC",
                       "\xF0\x9F\x98\x80", " ", "\\]", "}", ",", "&"});
    }

    std::string quantifier() {
        return one_of(
            {"?", "*", "+", "??", "*?", "+?", "{2}", "{1,3}", "{2,}", "{,2}", "{0}", "{0,2}?", "{3}?"});
    }

    std::string class_item(int depth) {
        switch (pick(depth < 2 ? 9 : 7)) {
        case 0:
        case 1:
            return one_of({"a", "z", "0", "_", "\xC3\xA9", "\\]", "\\-", "\\\\", "\\x{100}", "\\n", "\\b"});
        case 2:
            return one_of({"a-z", "0-9", "A-F", "\\x{100}-\\x{17F}", "\xC3\xA0-\xC3\xBF", "\\x{0}-\\x{1F}"});
        case 3:
            return one_of({"\\w", "\\S", "\\d", "\\h", "\\p{Lu}", "\\P{L}", "\\p{N}"});
        case 4:
            return one_of({"[:alpha:]", "[:digit:]", "[:space:]", "[:upper:]", "[:punct:]", "[:xdigit:]",
                           "[:word:]", "[:alnum:]"});
        case 5:
        case 6:
            return "x";
        default:
            return char_class(depth + 1);
        }
    }

    std::string char_class(int depth) {
        std::string out = pick(3) == 0 ? "[^" : "[";
        // A - is a literal first or last; in the middle it would make ranges of its neighbours.
        if (pick(6) == 0) {
            out += "-";
        }
        const size_t n = 1 + pick(3);
        for (size_t i = 0; i < n; ++i) {
            out += class_item(depth);
        }
        if (pick(6) == 0) {
            out += "-";
        }
        if (depth < 2 && pick(4) == 0) {
            out += "&&";
            for (size_t i = 0; i < 1 + pick(2); ++i) {
                out += class_item(depth + 1);
            }
        }
        return out + "]";
    }

    // A construct the engine refuses that Oniguruma compiles, as a marker that render expands.
    std::string refused(int depth) {
        std::string construct;
        std::string neutral;
        switch (pick(9)) {
        case 0:
            construct = "(?:(a)\\1)";
            break;
        case 1:
            construct = "(?<n>b)\\k<n>";
            break;
        // Zero-width constructs stand in for zero-width ones: Oniguruma refuses quantifiers on both.
        case 2:
            construct = "(?<=ab)";
            neutral = "(?=ab)";
            break;
        case 3:
            construct = "(?<!c)";
            neutral = "(?!c)";
            break;
        case 4: {
            const std::string body = depth < 3 ? alternation(depth + 1) : std::string("d");
            construct = "(?>" + body + ")";
            neutral = "(?:" + body + ")";
            break;
        }
        case 5:
            construct = std::string("e") + one_of({"*+", "++", "?+"});
            break;
        case 6:
            construct = "\\G";
            neutral = "\\A";
            break;
        case 7:
            construct = "(?<word>f)";
            break;
        default:
            construct = "(g)\\g<-1>";
            break;
        }
        ++refused_count_;
        return marker(construct, neutral.empty() ? std::string("(?:x)") : neutral);
    }

    // construct in the pattern, neutral in its neutral form; render expands the marker.
    std::string marker(std::string construct, std::string neutral) {
        markers_.push_back({std::move(construct), std::move(neutral)});
        return "\x01" + std::to_string(markers_.size() - 1) + "\x02";
    }

    std::string render(const std::string& text, bool with_refused) const {
        std::string out;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '\x01') {
                out += text[i];
                continue;
            }
            const size_t close = text.find('\x02', i);
            const auto& entry = markers_[std::stoul(text.substr(i + 1, close - i - 1))];
            out += render(with_refused ? entry.first : entry.second, with_refused);
            i = close;
        }
        return out;
    }

    std::mt19937 random_;
    bool unsupported_ = false;
    std::vector<std::pair<std::string, std::string>> markers_;
    size_t refused_count_ = 0;
};

const std::set<std::string>& unsupported_messages() {
    static const std::set<std::string> messages = {
        "Back references are unsupported",
        "\\k is unsupported",
        "\\g is unsupported",
        "\\G is unsupported",
        "Look behind is not supported",
        "Negative look behind is not supported",
        "Atomic groups are not supported",
        "Named captures are not supported",
        "Possessive quantifiers are unsupported",
    };
    return messages;
}

// Patterns this engine accepts and Oniguruma refuses, by Oniguruma's message.
struct deliberate_difference {
    const char* oniguruma_message;
    const char* reason;
};

constexpr const char* code_unit_message = "too short multibyte code string";

const deliberate_difference differences[] = {
    // Under UTF-32 Oniguruma reads \xHH and \0oo as raw code units; here they are code points.
    {code_unit_message, "\\xHH and \\0oo name code points"},
    // A - after a class escape, a category, a POSIX bracket or a nested class is a literal here.
    {"unmatched range specifier in char-class", "- after a class item that cannot start a range"},
    // Assertions and lookaheads take quantifiers here.
    {"target of repeat operator is invalid", "quantified assertion or lookahead"},
    // a|* repeats the alternation with an empty right side here.
    {"target of repeat operator is not specified", "quantifier after |"},
};

bool is_deliberate_difference(const std::string& oniguruma_message) {
    for (const deliberate_difference& d : differences) {
        if (oniguruma_message == d.oniguruma_message) {
            return true;
        }
    }
    return false;
}

struct verdict {
    bool accepted = false;
    std::string message;
};

verdict parse_verdict(const std::string& pattern) {
    const parsed_pattern parsed(pattern);
    return verdict{parsed.tree != nullptr, parsed.error.message};
}

// Shards of the run, each its own test so that they run side by side; shard k uses seed + k.
class oniguruma_acceptance : public testing::TestWithParam<uint32_t> {};

TEST_P(oniguruma_acceptance, random_patterns_agree_on_what_compiles) {
    const uint32_t seed = test_seed() + GetParam();
    std::printf("seed %u (set CORVANE_REGEX_SEED to %u to repeat)\n", seed, seed - GetParam());
    pattern_grammar grammar(seed);
    size_t accepted = 0;
    size_t refused = 0;
    for (int i = 0; i < 300; ++i) {
        const bool with_refused = i % 2 == 1;
        std::string neutral;
        const std::string pattern = grammar.pattern(with_refused, neutral);
        const verdict ours = parse_verdict(pattern);
        std::string onig_error;
        const bool onig = oniguruma_compiles(pattern, &onig_error);
        if (ours.accepted) {
            EXPECT_TRUE(onig || is_deliberate_difference(onig_error))
                << "accepted here, refused by Oniguruma (" << onig_error << "): " << pattern;
            // Most long patterns hold a code-unit escape: without them the rest must still compile.
            std::string neutral_error;
            const bool neutral_compiles = onig || oniguruma_compiles(neutral, &neutral_error);
            EXPECT_TRUE(neutral_compiles ||
                        (neutral_error != code_unit_message && is_deliberate_difference(neutral_error)))
                << "accepted here, refused by Oniguruma (" << neutral_error << "): " << neutral;
            accepted += neutral_compiles ? 1 : 0;
            continue;
        }
        ASSERT_TRUE(unsupported_messages().count(ours.message) != 0)
            << "a pattern of the grammar failed with \"" << ours.message << "\": " << pattern;
        // The rest of the pattern may hold a listed difference that Oniguruma refuses anyway.
        std::string neutral_error;
        if (!oniguruma_compiles(neutral, &neutral_error)) {
            EXPECT_TRUE(is_deliberate_difference(neutral_error)) << neutral_error << ": " << neutral;
            continue;
        }
        ++refused;
        EXPECT_TRUE(onig) << "refused here as \"" << ours.message << "\", and Oniguruma fails too ("
                          << onig_error << "): " << pattern;
    }
    EXPECT_GT(accepted, 60u);
    EXPECT_GT(refused, 60u);
}

INSTANTIATE_TEST_SUITE_P(shards, oniguruma_acceptance, testing::Range(0u, 6u));

} // namespace
