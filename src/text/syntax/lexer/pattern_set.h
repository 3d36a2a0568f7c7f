// A context's ordered regexes searched as one unit for the leftmost match: our own engine takes
// every pattern it supports in one shared program, Oniguruma the rest one by one. Results are
// cached per search generation, so searches along one line do not repeat work.
#pragma once

#include "core/memory/ref_counted.h"
#include "text/regex/api/fast_regex_set.h"
#include "text/syntax/oniguruma/oniguruma_regex.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class match_scratch;

struct pattern_entry {
    std::string text;
    // Bit 0: the match may not be empty.
    uint32_t flags = 0;
    // Groups the caller needs; -1 for all.
    int32_t group_hint = -1;
};

// Our engine's program for one pattern list; immutable once built and shared across lexers.
struct own_regex_set : ref_counted {
    fast_regex_set set;
    bool supports(size_t pattern) const {
        return pattern < set.slot_counts.size() && set.slot_counts[pattern] != -1;
    }
};

// One Oniguruma pattern shared by the sets of a lexer that list it, with the last result of
// its search generation.
struct shared_oniguruma_regex : ref_counted {
    // What the regex was compiled from, kept so that a lexer's cache can compile it again.
    pattern_entry source;
    oniguruma::regex regex;
    uint32_t generation = 0;
    bool matched = false;
    const char32_t* start = nullptr;
    const char32_t* end = nullptr;
    std::vector<regex_span32> groups;
};

// The caches one lexer keeps: own-engine sets by list key and Oniguruma patterns by text, flags
// and group hint. Used under the owning syntax's lock.
struct pattern_caches {
    std::unordered_map<uint64_t, SP<own_regex_set>> own_sets;
    std::unordered_map<std::string, SP<shared_oniguruma_regex>> oniguruma;
};

// Counters for tests and benchmarks of how often the engines and caches are used.
struct pattern_set_counters {
    std::atomic<uint64_t> own_builds{0};
    std::atomic<uint64_t> own_searches{0};
    std::atomic<uint64_t> oniguruma_compiles{0};
    std::atomic<uint64_t> oniguruma_searches{0};
};
pattern_set_counters& pattern_set_statistics();

// The key that names a pattern list: texts, flags and group hints folded with the mx3 hash.
uint64_t pattern_list_key(const std::vector<pattern_entry>& patterns);
// The key of an Oniguruma pattern in pattern_caches::oniguruma.
std::string oniguruma_cache_key(const pattern_entry& entry);
// Compiles entry into a new shared regex (find-not-empty when bit 0 of its flags is set). Throws
// oniguruma::regex_error.
SP<shared_oniguruma_regex> compile_oniguruma_pattern(const pattern_entry& entry);

// The process-wide set under key; stores `set` when the key is absent (set may be null).
SP<own_regex_set> own_set_cache_lookup(uint64_t key, SP<own_regex_set> set);

class pattern_set {
public:
    // An empty list gives a set that never matches. With oniguruma_only every pattern goes to
    // Oniguruma and no cache of own-engine sets is used. Throws oniguruma::regex_error.
    void compile(const std::vector<pattern_entry>& patterns, bool oniguruma_only, pattern_caches& caches);
    // A set as compile made it, from what a cache keeps: our engine's program under key (none for
    // an Oniguruma-only set) and one slot per pattern, null where that program takes the pattern.
    void restore(uint64_t key, SP<own_regex_set> own, std::vector<SP<shared_oniguruma_regex>> slots,
                 bool oniguruma_only);

    // The winning pattern's index, or -1. Matches start in [from, to]; the subject gives what
    // lies around them. Groups 1..n of the winner go to groups. A pattern listed in excluded
    // cannot win with an empty match at exclusion_position. Oniguruma searches fill region when
    // one is given (a caller searching often keeps one), else one of their own.
    int32_t search(match_scratch& scratch, uint32_t generation, const char32_t* from, const char32_t* to,
                   const char32_t* subject_begin, const char32_t* subject_end, regex_span32* match,
                   std::vector<regex_span32>* groups, const std::vector<uint32_t>& excluded,
                   const char32_t* exclusion_position, oniguruma::match_data* region = nullptr);

    void release();

    bool all_own() const { return all_own_; }
    uint32_t group_slots() const { return group_slots_; }
    const SP<own_regex_set>& own() const { return own_; }
    size_t size() const { return oniguruma_.size(); }
    bool compiled() const { return own_ != nullptr; }
    bool oniguruma_only() const { return oniguruma_only_; }
    // The pattern-list key of our engine's program (0 for an Oniguruma-only set).
    uint64_t key() const { return key_; }
    // Pattern i's Oniguruma slot, null where our engine takes the pattern.
    const shared_oniguruma_regex* oniguruma_slot(size_t i) const { return oniguruma_[i].get(); }

private:
    void finish();
    bool search_own(match_scratch& scratch, uint32_t generation, const char32_t* from, const char32_t* to,
                    const char32_t* subject_begin, const char32_t* subject_end,
                    const std::vector<uint32_t>& excluded);

    // Per pattern: null where the own engine takes the pattern.
    std::vector<SP<shared_oniguruma_regex>> oniguruma_;
    uint32_t group_slots_ = 0;
    SP<own_regex_set> own_;
    bool all_own_ = false;
    bool oniguruma_only_ = false;
    uint64_t key_ = 0;
    uint32_t own_generation_ = 0;
    int32_t own_result_ = -1;
    regex_span32 own_match_{};
    std::vector<regex_span32> own_groups_;
};
