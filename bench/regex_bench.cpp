// The regex engine against Oniguruma on 1 MB of the project's own C++.
//
// The set loop is the syntax lexer's: on each line, search the context's patterns at once, take
// the winner, move past it. Oniguruma runs the same loop compiled as the syntax layer's fallback
// does (UTF-32LE, Ruby syntax, capture groups), once with its pattern set (position lead) and once
// searching every pattern for the leftmost-first winner. All loops must yield the same tokens.
// The syntax layer's own Oniguruma wrapper runs the same loop too, and back-reference patterns,
// which only the wrapper takes, are timed through it alone. Single patterns compare one search
// over UTF-8. Times are minima of repetitions, since the machine may be shared; the summary gives
// MB/s and our time divided by Oniguruma's (and by the wrapper's), with compile times.
#include "core/text/substring.h"
#include "core/text/unicode.h"
#include "text/regex/api/fast_regex_set.h"
#include "text/regex/match/match_scratch.h"
#include "text/regex/program/fast_regex.h"
#include "text/syntax/oniguruma/oniguruma_regex.h"

#include "support/project_sources.h"
#include "support/smoke.h"

#include <benchmark/benchmark.h>
#include <oniguruma.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// Highlighting patterns for C-family code, in the engine's syntax.
const char* const c_family_patterns[] = {
    R"(//.*)",
    R"(/\*)",
    R"(\*/)",
    R"(R"[^(\s\\]*\()",
    R"(")",
    R"('(?:\\.|[^'\\\n])+')",
    R"(^\s*#\s*(?:include|define|undef|ifdef|ifndef|if|elif|else|endif|pragma|error|line)\b)",
    R"(<[A-Za-z_][\w/.+-]*\.(?:h|hpp)>)",
    R"(\b(?:if|else|for|while|do|switch|case|default|break|continue|return|goto)\b)",
    R"(\b(?:class|struct|union|enum|namespace|template|typename|using|typedef|concept|requires)\b)",
    R"(\b(?:public|private|protected|virtual|override|final|friend|explicit|inline|static|extern)\b)",
    R"(\b(?:const|constexpr|consteval|constinit|mutable|volatile|thread_local|register)\b)",
    R"(\b(?:void|bool|char|char8_t|char16_t|char32_t|wchar_t|short|int|long|float|double|signed|unsigned|auto)\b)",
    R"(\b(?:u?int(?:8|16|32|64)_t|size_t|ptrdiff_t|uintptr_t|intptr_t|ssize_t)\b)",
    R"(\b(?:true|false|nullptr|this)\b)",
    R"(\b(?:new|delete|sizeof|alignof|alignas|decltype|noexcept|typeid|operator)\b)",
    R"(\b(?:static_cast|reinterpret_cast|const_cast|dynamic_cast)\b)",
    R"(\b(?:try|catch|throw|co_await|co_return|co_yield|static_assert)\b)",
    R"(\b(?:TODO|FIXME|NOTE|XXX)\b)",
    R"(\bstd(?=::))",
    R"(\b0[xX][0-9a-fA-F']+[uUlL]*\b)",
    R"(\b0[bB][01']+[uUlL]*\b)",
    R"(\b\d[\d']*\.\d*(?:[eE][+-]?\d+)?[fFlL]?)",
    R"(\.\d[\d']*(?:[eE][+-]?\d+)?[fFlL]?)",
    R"(\b\d[\d']*(?:[eE][+-]?\d+)?[uUlLfFzZ]*\b)",
    R"(\b(?:TEST|TEST_F|TEST_P|EXPECT_[A-Z_]+|ASSERT_[A-Z_]+)(?=\())",
    R"(\b[A-Za-z_]\w*(?=\s*\())",
    R"(\b[A-Z][A-Z0-9_]{2,}\b)",
    R"(\b[a-z_]\w*_t\b)",
    R"(\b[A-Za-z_]\w*(?=::))",
    R"(::)",
    R"(->\*?|\.\*?)",
    R"((?:<<|>>)=?)",
    R"(&&|\|\||==|!=|<=>|<=|>=)",
    R"(\+\+|--)",
    R"([-+*/%^&|]=)",
    R"([-+*/%=<>!&|^~?:])",
    R"([{}()\[\]])",
    R"([;,])",
    R"(\b[A-Za-z_]\w*\b)",
};

// The project's own sources, cut to 1 MB.
std::string project_text() {
    // The read may return more than was asked for, so the text is cut here; the min keeps resize
    // from padding a shorter text with zero bytes.
    std::string all = read_project_sources(1u << 20);
    all.resize(std::min<size_t>(all.size(), 1u << 20));
    // End on a whole line, so no character is cut.
    all.resize(all.rfind('\n') + 1);
    // Dropping carriage returns after the cut leaves each line ending in a bare line feed, and may
    // leave the text a little under 1 MB. The throughput figures therefore use text.size() and not
    // the nominal size.
    std::erase(all, '\r');
    return all;
}

// Offsets count code points from the start of the token's own line, not from the start of the
// text, and the line itself is not stored. Streams from two loops are compared element by element,
// so pattern, start and end must all agree, in the same order.
struct token {
    int32_t pattern;
    uint32_t start;
    uint32_t end;
    bool operator==(const token&) const = default;
};

// Lines of code points, each ending in its line feed.
std::vector<std::u32string> split_lines(const std::string& text) {
    std::vector<std::u32string> lines;
    size_t at = 0;
    while (at < text.size()) {
        // Relies on the text ending in a line feed, as project_text leaves it. Without one, find
        // would give npos, npos + 1 wraps to 0, and at would go back to the start.
        const size_t end = text.find('\n', at) + 1;
        lines.push_back(utf8_to_utf32(substring(text.data() + at, text.data() + end)));
        at = end;
    }
    return lines;
}

// The lexer's loop over one line with a search that returns the winner at or after pos, or -1.
// An empty match moves one code point on and excludes its pattern there.
template <class Search>
void lex_line(const std::u32string& line, Search&& search, std::vector<token>& out) {
    // For "a = 1;" and its line feed the loop emits {39, 0, 1}, {36, 2, 3}, {24, 4, 5} and {38, 5,
    // 6}: a plain identifier, an operator, a number and a separator. Nothing matches the line feed
    // left at 6, so the search returns -1 and the line is done. Blanks between tokens produce no
    // token, since the search skips ahead to the next match.
    size_t pos = 0;
    std::vector<uint32_t> excluded;
    while (pos < line.size()) {
        uint32_t start = 0;
        uint32_t end = 0;
        const int32_t winner = search(pos, excluded, start, end);
        if (winner < 0) {
            break;
        }
        out.push_back(token{winner, start, end});
        if (end > start) {
            pos = end;
            excluded.clear();
        } else {
            // The excluded patterns belong to one position only. An empty match further on starts
            // a fresh list, or a pattern barred at the old position would be barred at the new one
            // too.
            if (start > pos) {
                excluded.clear();
            }
            excluded.push_back(static_cast<uint32_t>(winner));
            pos = start;
            // A search that honours the exclusions can add each pattern only once per position, so
            // the list cannot outgrow the pattern count. One that ignores them would return the
            // same empty match again and again; this limit then forces a step of one code point,
            // so the loop ends.
            if (excluded.size() > std::size(c_family_patterns)) {
                pos = start + 1;
                excluded.clear();
            }
        }
    }
}

// Holds the patterns compiled twice: once as separate regexes for each_search and once as members
// of a regset for set_search. It owns raw Oniguruma handles that the destructor frees, so an
// instance must not be copied.
class oniguruma_patterns {
public:
    oniguruma_patterns() {
        // UTF-32LE serves the line loops, UTF-8 the single patterns that report() compiles through
        // the static compile(). This initialization has to come before the first onig_new, so
        // report() calls data() before it compiles any.
        OnigEncoding encodings[] = {ONIG_ENCODING_UTF32_LE, ONIG_ENCODING_UTF8};
        onig_initialize(encodings, 2);
        for (const char* pattern : c_family_patterns) {
            utf32_.push_back(compile(pattern, ONIG_ENCODING_UTF32_LE));
            set_members_.push_back(compile(pattern, ONIG_ENCODING_UTF32_LE));
        }
        // From here on the regset owns its member regexes. That is why utf32_ needs its own
        // compiled copies, and why set_members_ must not be freed one by one.
        if (onig_regset_new(&set_, static_cast<int>(set_members_.size()), set_members_.data()) !=
            ONIG_NORMAL) {
            std::fprintf(stderr, "Oniguruma refused the pattern set\n");
            std::exit(1);
        }
        region_ = onig_region_new();
    }
    // onig_regset_free also frees the member regexes and their regions, so only the regexes in
    // utf32_ are left to release by hand. Freeing set_members_ as well would free them twice.
    ~oniguruma_patterns() {
        onig_region_free(region_, 1);
        onig_regset_free(set_);
        for (regex_t* r : utf32_) {
            onig_free(r);
        }
    }

    // Oniguruma expects the pattern in the same encoding as the text it will search. The caller
    // owns the result and must pass it to onig_free or hand it to a regset. A refused pattern ends
    // the process, since a loop without it would yield other tokens.
    static regex_t* compile(const std::string& pattern, OnigEncoding encoding) {
        std::vector<OnigUChar> bytes;
        if (encoding == ONIG_ENCODING_UTF8) {
            bytes.assign(pattern.begin(), pattern.end());
        } else {
            for (char32_t c : utf8_to_utf32(substring(pattern))) {
                // Writes the code point low byte first, as UTF-32LE wants: '/' (0x2F) becomes 2F
                // 00 00 00.
                for (int i = 0; i < 4; ++i) {
                    bytes.push_back(static_cast<OnigUChar>(static_cast<uint32_t>(c) >> (8 * i)));
                }
            }
        }
        regex_t* regex = nullptr;
        OnigErrorInfo info{};
        if (onig_new(&regex, bytes.data(), bytes.data() + bytes.size(), ONIG_OPTION_CAPTURE_GROUP, encoding,
                     ONIG_SYNTAX_RUBY, &info) != ONIG_NORMAL) {
            std::fprintf(stderr, "Oniguruma refused %s\n", pattern.c_str());
            std::exit(1);
        }
        return regex;
    }

    // Reads the line's char32_t storage directly as UTF-32LE bytes, which holds only on a
    // little-endian machine. Positions are multiplied by 4 on the way in and divided by 4 on the
    // way out. The string start stays at the beginning of the line while the search starts at pos,
    // so \b and ^ still see what stands before pos. With no match, start and end are left
    // untouched.
    int32_t set_search(const std::u32string& line, size_t pos, uint32_t& start, uint32_t& end) {
        const auto* begin = reinterpret_cast<const OnigUChar*>(line.data());
        const OnigUChar* stop = begin + 4 * line.size();
        int match_pos = 0;
        // Position lead makes the leftmost match win and, at equal positions, the pattern that was
        // added first. That is the same rule each_search applies by hand, so the two can be
        // compared token by token.
        const int index = onig_regset_search(set_, begin, stop, begin + 4 * pos, stop,
                                             ONIG_REGSET_POSITION_LEAD, ONIG_OPTION_NONE, &match_pos);
        if (index < 0) {
            return -1;
        }
        // The region belongs to the regset and is overwritten by a later search, so the offsets
        // are copied out at once and nothing is freed.
        OnigRegion* region = onig_regset_get_region(set_, index);
        start = static_cast<uint32_t>(region->beg[0] / 4);
        end = static_cast<uint32_t>(region->end[0] / 4);
        return index;
    }

    // Searches the rest of the line once for every pattern, even after a match has been found at
    // pos, and keeps the leftmost. The cost of a token thus grows with the number of patterns.
    int32_t each_search(const std::u32string& line, size_t pos, uint32_t& start, uint32_t& end) {
        const auto* begin = reinterpret_cast<const OnigUChar*>(line.data());
        const OnigUChar* stop = begin + 4 * line.size();
        int32_t winner = -1;
        for (size_t i = 0; i < utf32_.size(); ++i) {
            const int at =
                onig_search(utf32_[i], begin, stop, begin + 4 * pos, stop, region_, ONIG_OPTION_NONE);
            // The strict comparison settles ties by list order: on "if (x)" patterns 8 (keywords),
            // 26 (name before a parenthesis) and 39 (identifier) all match at 0, and 8 stays the
            // winner because it was tried first.
            if (at >= 0 && (winner < 0 || static_cast<uint32_t>(at / 4) < start)) {
                winner = static_cast<int32_t>(i);
                // Both ends must be read before the next pattern is tried, because region_ is
                // shared by all the searches of this loop.
                start = static_cast<uint32_t>(region_->beg[0] / 4);
                end = static_cast<uint32_t>(region_->end[0] / 4);
            }
        }
        return winner;
    }

private:
    std::vector<regex_t*> utf32_;
    // Owned by set_ once the constructor has built it; kept here only as the array that
    // onig_regset_new reads.
    std::vector<regex_t*> set_members_;
    OnigRegSet* set_ = nullptr;
    OnigRegion* region_ = nullptr;
};

// The patterns through the wrapper, compiled as the syntax layer compiles them (lock included).
class wrapper_patterns {
public:
    // Starts from an empty list, so a second call replaces the regexes and does not add to them,
    // which would shift the winners' indices.
    void compile() {
        regexes_.clear();
        for (const char* pattern : c_family_patterns) {
            regexes_.emplace_back();
            oniguruma::regex::compile(regexes_.back(), pattern, 0);
        }
    }

    int32_t each_search(const std::u32string& line, size_t pos, uint32_t& start, uint32_t& end) {
        const char32_t* begin = line.data();
        const char32_t* stop = begin + line.size();
        int32_t winner = -1;
        for (size_t i = 0; i < regexes_.size(); ++i) {
            // The search starts at begin + pos, but the text still begins at the start of the
            // line, so look-behind context such as \b is kept. The resulting group offsets are
            // used as code points from the line start, with no division by 4.
            if (!oniguruma::regex::search(begin + pos, stop, begin, stop, match_, regexes_[i]))
                continue;
            const auto at = static_cast<uint32_t>(match_.group_begin(0));
            if (winner < 0 || at < start) {
                winner = static_cast<int32_t>(i);
                start = at;
                end = static_cast<uint32_t>(match_.group_end(0));
            }
        }
        return winner;
    }

private:
    std::vector<oniguruma::regex> regexes_;
    oniguruma::match_data match_;
};

// Everything the loops share, built once. The members are initialized in the order they are
// declared, so text must stay ahead of lines, which is split from it. The scratch and groups are
// reused from one search to the next, so the loops must not run on several threads at once.
struct bench_data {
    std::string text = project_text();
    std::vector<std::u32string> lines = split_lines(text);
    fast_regex_set set;
    oniguruma_patterns oniguruma;
    wrapper_patterns wrapper;
    match_scratch scratch;
    std::vector<regex_span32> groups;

    bench_data() {
        wrapper.compile();
        std::vector<pattern_spec> specs;
        for (const char* pattern : c_family_patterns) {
            specs.push_back({pattern});
        }
        set.compile(nullptr, specs);
        for (size_t i = 0; i < specs.size(); ++i) {
            // A negative slot count marks a pattern the set did not take. The run stops here
            // because the remaining patterns would produce a different token stream, and a timing
            // of it would compare unequal work.
            if (set.slot_counts[i] < 0) {
                std::fprintf(stderr, "pattern %zu is not supported: %s\n", i, c_family_patterns[i]);
                std::exit(1);
            }
        }
    }

    // Runs the whole text through the set, line by line, with the same lex_line the Oniguruma
    // loops use, so the runs differ only in the search. Building the token vector is part of the
    // time measured, here as in theirs().
    std::vector<token> ours() {
        std::vector<token> tokens;
        for (const std::u32string& line : lines) {
            const char32_t* begin = line.data();
            const char32_t* end = begin + line.size();
            lex_line(
                line,
                [&](size_t pos, const std::vector<uint32_t>& excluded, uint32_t& start, uint32_t& stop) {
                    regex_span32 found{};
                    // begin + pos is where the search starts, begin where the line does; the
                    // second keeps anchors and word boundaries right in mid-line. The offsets
                    // computed below count only when the winner is not negative, as lex_line
                    // checks that first.
                    const int32_t winner =
                        set.search(begin + pos, end, begin, end, 0, &found, &groups, scratch, excluded);
                    start = static_cast<uint32_t>(found.first - begin);
                    stop = static_cast<uint32_t>(found.second - begin);
                    return winner;
                },
                tokens);
        }
        return tokens;
    }

    // Adapts a search that knows no exclusions. Dropping the list is harmless as long as the
    // patterns in c_family_patterns consume at least one code point, as they all do now; a pattern
    // that can match nothing would make these loops repeat its empty match and differ from ours().
    template <class Search>
    std::vector<token> theirs(Search search) {
        std::vector<token> tokens;
        for (const std::u32string& line : lines) {
            lex_line(
                line,
                [&](size_t pos, const std::vector<uint32_t>&, uint32_t& start, uint32_t& stop) {
                    return search(line, pos, start, stop);
                },
                tokens);
        }
        return tokens;
    }

    std::vector<token> oniguruma_set() {
        return theirs([&](const std::u32string& l, size_t p, uint32_t& s, uint32_t& e) {
            return oniguruma.set_search(l, p, s, e);
        });
    }
    std::vector<token> oniguruma_wrapper() {
        return theirs([&](const std::u32string& l, size_t p, uint32_t& s, uint32_t& e) {
            return wrapper.each_search(l, p, s, e);
        });
    }
    std::vector<token> oniguruma_each() {
        return theirs([&](const std::u32string& l, size_t p, uint32_t& s, uint32_t& e) {
            return oniguruma.each_search(l, p, s, e);
        });
    }
};

// Built on the first call, then shared by the benchmarks and report(), so the sources are read and
// the patterns compiled into it only once.
bench_data& data() {
    static bench_data d;
    return d;
}

// Single patterns over the whole UTF-8 text: ours with fast_regex::match, Oniguruma with onig_search.
const char* const single_patterns[] = {
    R"(\bconstexpr\s+size_t\s+\w+\s*=\s*0x)",
    R"([A-Z]{6}\d{3})",
    R"(\b(?:while|switch)\s*\(\s*true\s*\)\s*;)",
    R"((?:unsigned|signed)\s+__int128)",
};

// Only Oniguruma takes these; the syntax layer sends them through the wrapper.
const char* const back_reference_patterns[] = {
    R"((['"])(?:\\.|(?!\1).)*\1)",
    R"(\b(\w+)\s+\1\b)",
    R"(R"([^(\s]*)\(.*?\)\1")",
};

// Returns the shortest of the runs, as a disturbance from outside can only lengthen one. With no
// repetitions the result stays at 1e30, so repetitions must be at least 1.
double seconds_of(const std::function<void()>& run, int repetitions) {
    double best = 1e30;
    for (int i = 0; i < repetitions; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        run();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

void bm_set_ours(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(data().ours());
    }
    // Counts UTF-8 bytes of the source, although the loop walks 4-byte code points, so the rate
    // refers to the text as stored on disk.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data().text.size()));
}
void bm_set_oniguruma_regset(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(data().oniguruma_set());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data().text.size()));
}
void bm_set_oniguruma_each(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(data().oniguruma_each());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data().text.size()));
}
void bm_set_oniguruma_wrapper(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(data().oniguruma_wrapper());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data().text.size()));
}
BENCHMARK(bm_set_ours)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_set_oniguruma_wrapper)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_set_oniguruma_regset)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_set_oniguruma_each)->Unit(benchmark::kMillisecond);

// Our time divided by Oniguruma's, with MB/s of each: the summary the goal is judged by.
int report(int repetitions) {
    bench_data& d = data();
    const std::vector<token> ours = d.ours();
    const std::vector<token> set = d.oniguruma_set();
    const std::vector<token> each = d.oniguruma_each();
    const std::vector<token> wrapped = d.oniguruma_wrapper();
    // Tokens are compared before anything in this function is timed: a ratio means nothing if the
    // loops did different work. The 1 returned here becomes the exit status of the program.
    if (ours != wrapped) {
        std::fprintf(stderr, "the wrapper's tokens differ (ours %zu, wrapper %zu tokens)\n", ours.size(),
                     wrapped.size());
        return 1;
    }
    if (ours != set || ours != each) {
        size_t i = 0;
        // Finds the first index where the three streams part. If one is merely a prefix of the
        // others, i ends at its length, so the index may be one past its last token.
        while (i < ours.size() && i < set.size() && i < each.size() && ours[i] == set[i] &&
               ours[i] == each[i]) {
            ++i;
        }
        std::fprintf(stderr, "token streams differ at token %zu (ours %zu, regset %zu, each %zu tokens)\n", i,
                     ours.size(), set.size(), each.size());
        return 1;
    }
    const double megabytes = static_cast<double>(d.text.size()) / (1024.0 * 1024.0);
    std::printf("\n%zu lines, %.2f MB, %zu tokens, %zu patterns, program %zu bytes\n", d.lines.size(),
                megabytes, ours.size(), std::size(c_family_patterns), d.set.code.program.size());
    // The ratios are our time over theirs, so below 1.0 we are faster: 0.02 s against 0.04 s for 1
    // MB prints 50 MB/s, 25 MB/s and ratio 0.50.
    const double t_ours = seconds_of([&] { benchmark::DoNotOptimize(d.ours()); }, repetitions);
    const double t_set = seconds_of([&] { benchmark::DoNotOptimize(d.oniguruma_set()); }, repetitions);
    const double t_each = seconds_of([&] { benchmark::DoNotOptimize(d.oniguruma_each()); }, repetitions);
    std::printf(
        "set loop: ours %.1f MB/s, Oniguruma regset %.1f MB/s (ratio %.2f), Oniguruma per pattern %.1f "
        "MB/s (ratio %.2f)\n",
        megabytes / t_ours, megabytes / t_set, t_ours / t_set, megabytes / t_each, t_ours / t_each);
    const double t_wrapper =
        seconds_of([&] { benchmark::DoNotOptimize(d.oniguruma_wrapper()); }, repetitions);
    std::printf("set loop: ours %.1f MB/s, wrapper %.1f MB/s (ratio %.2f)\n", megabytes / t_ours,
                megabytes / t_wrapper, t_ours / t_wrapper);
    const double compile_ours = seconds_of(
        [&] {
            // A fresh set for every repetition, so the compile does not start from a filled one.
            // Building the specs and destroying the set are timed along with it.
            fast_regex_set fresh;
            std::vector<pattern_spec> specs;
            for (const char* pattern : c_family_patterns)
                specs.push_back({pattern});
            fresh.compile(nullptr, specs);
            benchmark::DoNotOptimize(fresh.slot_counts.data());
        },
        repetitions);
    const double compile_wrapper = seconds_of([&] { wrapper_patterns().compile(); }, repetitions);
    std::printf("compile %zu patterns: ours %.2f ms, wrapper %.2f ms (lock included)\n",
                std::size(c_family_patterns), 1e3 * compile_ours, 1e3 * compile_wrapper);
    for (const char* pattern : back_reference_patterns) {
        oniguruma::regex regex;
        oniguruma::regex::compile(regex, pattern, 0);
        oniguruma::match_data match;
        size_t found = 0;
        const double t = seconds_of(
            [&] {
                // Reset for each repetition, so the printed count is that of one pass and not the
                // sum of them all.
                found = 0;
                for (const std::u32string& line : d.lines) {
                    const char32_t* begin = line.data();
                    const char32_t* end = begin + line.size();
                    // One search per line, from its start: this adds 1 for a line that matches,
                    // however many matches it holds.
                    found += oniguruma::regex::search(begin, end, begin, end, match, regex);
                }
            },
            repetitions);
        std::printf("wrapper back-reference %-28s %.1f MB/s, %zu lines match\n", pattern, megabytes / t,
                    found);
    }

    // Here the whole text is searched at once, across line ends, and in UTF-8, so both engines
    // report byte offsets that can be compared without conversion.
    const substring text(d.text);
    for (const char* pattern : single_patterns) {
        fast_regex regex;
        if (!regex.compile(pattern, 0)) {
            std::fprintf(stderr, "not supported: %s\n", pattern);
            return 1;
        }
        regex_t* theirs = oniguruma_patterns::compile(pattern, ONIG_ENCODING_UTF8);
        OnigRegion* region = onig_region_new();
        const auto* begin = reinterpret_cast<const OnigUChar*>(d.text.data());
        const OnigUChar* end = begin + d.text.size();
        const int32_t our_at = regex.match(text);
        const int their_at = onig_search(theirs, begin, end, begin, end, region, ONIG_OPTION_NONE);
        // Oniguruma signals a mismatch or an error with a negative number; both are folded into
        // -1, the value our match gives for none. Only the start of the match is compared, not its
        // end.
        if (our_at != (their_at < 0 ? -1 : their_at)) {
            std::fprintf(stderr, "%s: ours at %d, Oniguruma at %d\n", pattern, our_at, their_at);
            return 1;
        }
        // A search stops at its first match, while the MB/s divide the size of the whole text by
        // its time. They are true scan rates only for a pattern that is absent or matches near the
        // end; the ratio holds in either case.
        const double ours_single =
            seconds_of([&] { benchmark::DoNotOptimize(regex.match(text)); }, repetitions);
        const double theirs_single = seconds_of(
            [&] {
                benchmark::DoNotOptimize(
                    onig_search(theirs, begin, end, begin, end, region, ONIG_OPTION_NONE));
            },
            repetitions);
        std::printf("single %-45s ours %.1f MB/s, Oniguruma %.1f MB/s (ratio %.2f)\n", pattern,
                    megabytes / ours_single, megabytes / theirs_single, ours_single / theirs_single);
        // The 1 frees the region structure itself along with its arrays. Both handles are made
        // anew for each pattern, so they are released before the next one.
        onig_region_free(region, 1);
        onig_free(theirs);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The report runs whatever benchmarks were selected, even none, and its result is the exit
    // status, so a token mismatch makes the program fail.
    return report(int(smoke_or(1, 5)));
}
