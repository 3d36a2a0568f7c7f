// Scoring, sorting and refining the ranking of a filtered list.
#include "ui/controls/match/filter_ranking.h"

#include "core/concurrency/parallel_for.h"
#include "core/concurrency/task_scheduler.h"
#include "core/text/fuzzy_match.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

namespace {

// Sorts after every real score and before no_match: the entry is hidden, but a longer text may
// still accept it.
constexpr int32_t rejected_by_limit = no_match - 1;

// The offset makes unsigned byte order agree with signed order: -85 becomes 0x3FFFFFAB and 0
// becomes 0x40000000. It holds for scores from -0x40000000 upwards.
uint32_t score_key(const ranked_entry& e) {
    return uint32_t(e.score) + 0x40000000u;
}

uint32_t index_key(const ranked_entry& e) {
    return uint32_t(e.entry);
}

// One stable pass on byte shift of key; false (nothing moved) when every key has the same byte
// there, since the pass would keep the order.
template <class Key>
bool radix_pass(const ranked_entry* from, ranked_entry* to, size_t count, int shift, Key key) {
    if (count == 0)
        return false;
    size_t offsets[256] = {};
    for (size_t i = 0; i < count; ++i)
        ++offsets[(key(from[i]) >> shift) & 0xFF];
    if (offsets[(key(from[0]) >> shift) & 0xFF] == count)
        return false;
    // Turns the counts into the first target slot of each byte value: counts 2, 0, 3 become 0, 2,
    // 2.
    size_t sum = 0;
    for (size_t& o : offsets) {
        const size_t n = o;
        o = sum;
        sum += n;
    }
    // Walking forward keeps equal bytes in their earlier order, which the later passes rely on.
    for (size_t i = 0; i < count; ++i)
        to[offsets[(key(from[i]) >> shift) & 0xFF]++] = from[i];
    return true;
}

// Writes only to the slot it is given and reads the shared query and entries, so calls on
// different slots can run in parallel.
struct score_body {
    const filter_query* query;
    const filter_entry* entries;

    void operator()(ranked_entry* slot) const {
        bool limited = false;
        const int32_t score = query->score_entry(entries[slot->entry], 0, &limited);
        slot->score = score == no_match && limited ? rejected_by_limit : score;
    }
};

} // namespace

// Sorts by the lowest byte first and by entry index before score, so equal scores end up in entry
// order. scratch must have room for count slots.
void radix_sort_ranked(ranked_entry* slots, ranked_entry* scratch, size_t count, bool in_entry_order) {
    ranked_entry* from = slots;
    ranked_entry* to = scratch;
    const auto run = [&](auto key) {
        for (int shift = 0; shift < 32; shift += 8)
            if (radix_pass(from, to, count, shift, key))
                std::swap(from, to);
    };
    if (!in_entry_order)
        run(index_key);
    run(score_key);
    // The buffers swap only after a pass that moved something; after an odd number of those the
    // result lies in scratch.
    if (from != slots)
        std::memcpy(slots, from, count * sizeof(ranked_entry));
}

filter_ranking::filter_ranking(std::vector<filter_entry> entries)
    : scheduler(&global_task_scheduler()), entries_(std::move(entries)), ranked_(entries_.size()),
      scratch_(entries_.size()) {
    recalculate();
}

// With from_entries false, the first count slots keep the entries that the previous ranking put
// there, and only their scores change.
void filter_ranking::score_slots(size_t count, bool from_entries) {
    ranked_entry* const begin = ranked_.data();
    if (from_entries)
        for (size_t i = 0; i < count; ++i)
            begin[i].entry = int32_t(i);
    score_body body{&query_, entries_.data()};
    if (scheduler && count > 1)
        parallel_for(*scheduler, begin, begin + count, body);
    else
        for (ranked_entry* slot = begin; slot != begin + count; ++slot)
            body(slot);
}

void filter_ranking::sort_and_cut(size_t count, bool in_entry_order) {
    radix_sort_ranked(ranked_.data(), scratch_.data(), count, in_entry_order);
    // A binary search, so it needs the sort above to have run.
    const auto first_at_least = [&](int32_t score) {
        return int32_t(std::partition_point(ranked_.begin(), ranked_.begin() + ptrdiff_t(count),
                                            [&](const ranked_entry& e) { return e.score < score; }) -
                       ranked_.begin());
    };
    // Scores -40, 12, rejected_by_limit, no_match give 2 entries to show and 3 to score again when
    // the text grows.
    ranked_count_ = first_at_least(rejected_by_limit);
    rescore_count_ = first_at_least(no_match);
}

void filter_ranking::recalculate() {
    const size_t count = entries_.size();
    // Without words all entries are shown in their own order, and all stay open to a later refine.
    if (query_.empty()) {
        for (size_t i = 0; i < count; ++i)
            ranked_[i] = {0, int32_t(i)};
        ranked_count_ = rescore_count_ = int32_t(count);
        return;
    }
    score_slots(count, true);
    sort_and_cut(count, true);
}

filter_ranking::change filter_ranking::refine(substring text) {
    if (text == substring(filter_text_))
        return change::none;
    const bool transpositions = entries_.size() <= max_entries_with_transpositions;
    filter_query query = parse_filter_query(text, fold_case, transpositions);
    // Must be worked out before filter_text_ is overwritten below.
    const bool extends = std::string_view(text.begin, text.size()).starts_with(filter_text_);
    filter_text_.assign(text.begin, text.end);
    query_ = std::move(query);
    if (!extends || query_.empty()) {
        recalculate();
        return change::recalculated;
    }
    // Going from "ab" to "abc" scores only entries that matched "ab" or failed just by the long
    // word limit; the rest are not looked at again.
    const size_t count = size_t(rescore_count_);
    score_slots(count, false);
    // The slots are in the previous ranking's order here, so the index passes are needed to put
    // ties back in entry order.
    sort_and_cut(count, false);
    return change::refined;
}
