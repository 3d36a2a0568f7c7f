// Compiling pattern lists through the caches, and the combined leftmost search of both engines.
#include "text/syntax/lexer/pattern_set.h"

#include "core/base/log.h"
#include "core/memory/hash.h"
#include "text/regex/match/match_scratch.h"

#include <algorithm>
#include <mutex>
#include <optional>

namespace {

// Guards the process-wide cache of own-engine sets.
std::mutex& pattern_lock() {
    static std::mutex lock;
    return lock;
}

// The map is allocated once and never deleted, so it stays usable while other static objects are
// being destroyed. Hold pattern_lock() around each use of the returned reference.
std::unordered_map<uint64_t, SP<own_regex_set>>& process_own_sets() {
    static auto* sets = new std::unordered_map<uint64_t, SP<own_regex_set>>();
    return *sets;
}

// Compiles the whole list into one program. Specs keep the list's order, so a position in specs is
// the same index that supports() and the search results use.
SP<own_regex_set> build_own_set(const std::vector<pattern_entry>& patterns) {
    std::vector<pattern_spec> specs;
    specs.reserve(patterns.size());
    for (const pattern_entry& entry : patterns) {
        pattern_spec spec;
        spec.text = substring(entry.text);
        spec.end_flags = entry.flags & 1;
        // A negative hint becomes 4294967295, which leaves the captures unlimited.
        spec.capture_limit = entry.group_hint < 0 ? ~uint32_t{0} : static_cast<uint32_t>(entry.group_hint);
        specs.push_back(spec);
    }
    SP<own_regex_set> built(new own_regex_set());
    built->set.compile(nullptr, specs);
    ++pattern_set_statistics().own_builds;
    return built;
}

bool listed(const std::vector<uint32_t>& excluded, size_t pattern) {
    return std::find(excluded.begin(), excluded.end(), static_cast<uint32_t>(pattern)) != excluded.end();
}

} // namespace

pattern_set_counters& pattern_set_statistics() {
    static pattern_set_counters counters;
    return counters;
}

// Flags and hint come first, each closed by a colon, so colons inside the text cannot make two
// different entries share a key: flags 1, hint -1 and text "a:b" give "1:-1:a:b".
std::string oniguruma_cache_key(const pattern_entry& entry) {
    return std::to_string(entry.flags) + ":" + std::to_string(entry.group_hint) + ":" + entry.text;
}

SP<shared_oniguruma_regex> compile_oniguruma_pattern(const pattern_entry& entry) {
    SP<shared_oniguruma_regex> made(new shared_oniguruma_regex());
    made->source = entry;
    const uint32_t flags = (entry.flags & 1) != 0 ? uint32_t{oniguruma::regex::find_not_empty_flag} : 0;
    oniguruma::regex::compile(made->regex, entry.text, flags);
    ++pattern_set_statistics().oniguruma_compiles;
    return made;
}

// Each hash is seeded with the one before and the first with the list's size, so the order of
// patterns matters as well as their content.
uint64_t pattern_list_key(const std::vector<pattern_entry>& patterns) {
    uint64_t key = patterns.size();
    for (const pattern_entry& entry : patterns) {
        const uint64_t h = mx3_hash(entry.text.data(), entry.text.size(), key);
        // The cast to 32 bits keeps a negative hint from spreading its sign into the flags half:
        // flags 1 with hint -1 packs to 0x00000001FFFFFFFF.
        const uint64_t value = (uint64_t{entry.flags} << 32) | static_cast<uint32_t>(entry.group_hint);
        key = mx3_hash(&value, sizeof value, h);
    }
    return key;
}

// The first set stored under a key wins. A caller offering its own set must go on with the
// returned one, which may be a different object.
SP<own_regex_set> own_set_cache_lookup(uint64_t key, SP<own_regex_set> set) {
    std::lock_guard<std::mutex> hold(pattern_lock());
    auto& sets = process_own_sets();
    const auto found = sets.find(key);
    if (found != sets.end())
        return found->second;
    if (set)
        sets.emplace(key, set);
    return set;
}

void pattern_set::compile(const std::vector<pattern_entry>& patterns, bool oniguruma_only,
                          pattern_caches& caches) {
    release();
    oniguruma_only_ = oniguruma_only;
    if (oniguruma_only) {
        own_ = SP<own_regex_set>(new own_regex_set());
        // A count of -1 makes supports() false for each pattern, so the loop below sends them all
        // to Oniguruma.
        own_->set.slot_counts.assign(patterns.size(), -1);
    } else {
        key_ = pattern_list_key(patterns);
        // The lexer's own cache is tried first, which avoids taking the process-wide lock for a
        // list it already knows.
        const auto local = caches.own_sets.find(key_);
        if (local != caches.own_sets.end()) {
            own_ = local->second;
        } else {
            {
                // The lock is held through the build, so threads asking for the same list at once
                // build it a single time; the others wait and then find it.
                std::lock_guard<std::mutex> hold(pattern_lock());
                auto& sets = process_own_sets();
                const auto found = sets.find(key_);
                if (found != sets.end()) {
                    own_ = found->second;
                } else {
                    own_ = build_own_set(patterns);
                    sets.emplace(key_, own_);
                }
            }
            caches.own_sets.emplace(key_, own_);
        }
    }
    oniguruma_.assign(patterns.size(), nullptr);
    for (size_t i = 0; i < patterns.size(); ++i) {
        if (own_->supports(i))
            continue;
        const std::string key = oniguruma_cache_key(patterns[i]);
        // The reference points into the map, so assigning to it fills the cache. A pattern listed
        // twice, or by several sets of this lexer, shares one regex and therefore one cached
        // search result.
        SP<shared_oniguruma_regex>& cached = caches.oniguruma[key];
        if (!cached) {
            try {
                cached = compile_oniguruma_pattern(patterns[i]);
            } catch (...) {
                // The lookup above inserted a null entry for this key; it is removed before the
                // error travels on.
                caches.oniguruma.erase(key);
                throw;
            }
        }
        oniguruma_[i] = cached;
    }
    finish();
}

// Nothing is compiled here. The slots must be null exactly where own supports the pattern, because
// search() takes a null slot to mean that our engine handles that index.
void pattern_set::restore(uint64_t key, SP<own_regex_set> own, std::vector<SP<shared_oniguruma_regex>> slots,
                          bool oniguruma_only) {
    release();
    oniguruma_only_ = oniguruma_only;
    key_ = oniguruma_only ? 0 : key;
    own_ = std::move(own);
    if (!own_) {
        own_ = SP<own_regex_set>(new own_regex_set());
        own_->set.slot_counts.assign(slots.size(), -1);
    }
    oniguruma_ = std::move(slots);
    finish();
}

// Derives all_own_ and group_slots_ from own_ and oniguruma_, so it must run after both are
// filled. An empty list leaves all_own_ true.
void pattern_set::finish() {
    group_slots_ = own_->set.largest_capture_count;
    all_own_ = true;
    for (size_t i = 0; i < oniguruma_.size(); ++i) {
        all_own_ = all_own_ && own_->supports(i);
        if (!oniguruma_[i])
            continue;
        const oniguruma::regex& regex = oniguruma_[i]->regex;
        const int32_t groups = regex.empty() ? 0 : regex.handle()->group_count();
        // One more than the group count, since the whole match takes a slot too: a regex with 3
        // groups needs 4.
        group_slots_ = std::max(group_slots_, static_cast<uint32_t>(groups + 1));
    }
}

// Reuse relies on the caller moving from only forward, with the same subject and end, within one
// generation: an earlier miss then stays a miss. A match found at offset 5 serves a search from 4,
// but a search from 5 runs again. Generation 0 turns reuse off.
bool pattern_set::search_own(match_scratch& scratch, uint32_t generation, const char32_t* from,
                             const char32_t* to, const char32_t* subject_begin, const char32_t* subject_end,
                             const std::vector<uint32_t>& excluded) {
    // A result that starts after from is still the leftmost from here on; one at from might be
    // refused by this search's exclusions.
    if (generation != 0 && generation == own_generation_ && (own_result_ < 0 || own_match_.first > from))
        return own_result_ >= 0;
    ++pattern_set_statistics().own_searches;
    own_generation_ = generation;
    own_result_ = own_->set.search(from, to, subject_begin, subject_end, 0, &own_match_, &own_groups_,
                                   scratch, excluded);
    return own_result_ >= 0;
}

// Our engine runs first and gives one candidate; the loop then weighs it against each Oniguruma
// pattern in list order. Only a strictly earlier start replaces the best, so the lower index wins
// a tie.
int32_t pattern_set::search(match_scratch& scratch, uint32_t generation, const char32_t* from,
                            const char32_t* to, const char32_t* subject_begin, const char32_t* subject_end,
                            regex_span32* match, std::vector<regex_span32>* groups,
                            const std::vector<uint32_t>& excluded, const char32_t* exclusion_position,
                            oniguruma::match_data* region) {
    if (!own_)
        return -1;
    search_own(scratch, generation, from, to, subject_begin, subject_end, excluded);
    const auto report_own = [&] {
        if (match != nullptr)
            *match = own_match_;
        if (groups != nullptr)
            *groups = own_groups_;
        return own_result_;
    };
    if (all_own_)
        return own_result_ < 0 ? -1 : report_own();
    int32_t best = -1;
    // One past the last possible start, so that even an empty match at subject_end counts as
    // earlier.
    const char32_t* best_start = subject_end + 1;
    try {
        for (size_t i = 0; i < oniguruma_.size(); ++i) {
            shared_oniguruma_regex* entry = oniguruma_[i].get();
            if (entry == nullptr) {
                // Our engine's result joins at its own index to keep the tie rule: if it is
                // pattern 2 at offset 4, an Oniguruma pattern 0 at offset 4 beats it and a pattern
                // 3 there does not.
                if (own_result_ == static_cast<int32_t>(i) && own_match_.first < best_start) {
                    best = own_result_;
                    best_start = own_match_.first;
                    // No match can start before from, so the remaining patterns cannot win.
                    if (best_start == from)
                        break;
                }
                continue;
            }
            // Unlike in search_own, a result starting exactly at from can be reused, because
            // exclusions are checked after the cache and do not shape what is stored.
            const bool cached = generation != 0 && entry->generation == generation &&
                                (!entry->matched || entry->start >= from);
            if (cached && (!entry->matched || entry->start >= best_start))
                continue;
            if (!cached) {
                ++pattern_set_statistics().oniguruma_searches;
                entry->generation = generation;
                std::optional<oniguruma::match_data> own_region;
                // A local region is built only when the caller passed none.
                oniguruma::match_data& found = region != nullptr ? *region : own_region.emplace();
                entry->matched =
                    !entry->regex.empty() &&
                    oniguruma::regex::search(from, to, subject_begin, subject_end, found, entry->regex);
                entry->groups.clear();
                if (entry->matched) {
                    // Offsets become pointers into the current subject, so a stored result means
                    // something only while that subject is being searched.
                    entry->start = subject_begin + found.group_begin(0);
                    entry->end = subject_begin + found.group_end(0);
                    for (int32_t g = 1; g < found.group_count(); ++g) {
                        // A negative offset marks a group that took no part in the match. It is
                        // stored as a null pair so that group g stays at index g - 1.
                        const int64_t b = found.group_begin(g);
                        entry->groups.emplace_back(b < 0 ? nullptr : subject_begin + b,
                                                   b < 0 ? nullptr : subject_begin + found.group_end(g));
                    }
                }
            }
            if (!entry->matched)
                continue;
            // The stored result is left as it is; the pattern merely sits out this call and is not
            // searched again further along.
            if (entry->start == entry->end && entry->start == exclusion_position && listed(excluded, i))
                continue;
            if (entry->start < best_start) {
                best = static_cast<int32_t>(i);
                best_start = entry->start;
                if (best_start == from)
                    break;
            }
        }
    } catch (const oniguruma::regex_error& error) {
        // An engine error ends the whole search as no match, even if an earlier pattern had
        // already matched.
        if (error.is_retry_limit())
            log_stream(__func__, __FILE__, __LINE__)
                << "hit backtracking limit while syntax highlighting file";
        else
            log_stream(__func__, __FILE__, __LINE__) << "error in regex: " << error.what();
        return -1;
    }
    if (best < 0)
        return -1;
    // A null slot at the winning index means the match came from our engine.
    if (!oniguruma_[static_cast<size_t>(best)])
        return report_own();
    const shared_oniguruma_regex& winner = *oniguruma_[static_cast<size_t>(best)];
    if (match != nullptr)
        *match = regex_span32{winner.start, winner.end};
    if (groups != nullptr)
        *groups = winner.groups;
    return best;
}

// Drops this set's references only; regexes and programs also held by a cache live on. Generation
// 0 stops search_own from reusing the old result.
void pattern_set::release() {
    oniguruma_.clear();
    own_ = nullptr;
    own_groups_.clear();
    own_generation_ = 0;
    own_result_ = -1;
    all_own_ = false;
    oniguruma_only_ = false;
    key_ = 0;
    group_slots_ = 0;
}
