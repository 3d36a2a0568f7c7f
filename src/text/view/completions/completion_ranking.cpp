// Scoring, ordering and limiting the completion rows.
#include "text/view/completions/completion_ranking.h"

#include "core/concurrency/parallel_for.h"
#include "core/concurrency/task_scheduler.h"
#include "core/text/unicode.h"
#include "text/view/completions/completion_items.h"

#include <algorithm>
#include <string_view>

namespace {

using ranked_entry = completion_ranking::ranked_entry;

// Words of the buffer (and the owner's words) beyond these are not shown.
constexpr size_t max_word_rows = 8;

std::u32string_view wide_text(const filter_entry& entry) {
    return {static_cast<const char32_t*>(entry.chars), entry.char_count};
}

std::string_view narrow_text(const filter_entry& entry) {
    return {static_cast<const char*>(entry.chars), entry.char_count};
}

// A negative result means this variant has no part to match, and both callers then skip the
// variant.
int32_t chosen_part(const completion_variant& variant, const filter_entry& entry) {
    return entry.wide() ? choose_part(variant, wide_text(entry)) : choose_part(variant, narrow_text(entry));
}

// Bytes of a narrow entry are widened through unsigned char, so a byte of 0xE9 compares as 233 and
// not as a sign-extended value near 2^32.
bool part_equals_text(const char32_t* part, size_t length, const filter_entry& entry) {
    if (length != entry.char_count)
        return false;
    for (size_t i = 0; i < length; ++i) {
        const char32_t c =
            entry.wide() ? wide_text(entry)[i] : char32_t(static_cast<unsigned char>(narrow_text(entry)[i]));
        if (c != part[i])
            return false;
    }
    return true;
}

// Scoring passes null positions and gets the score alone; match_positions passes a set to be
// filled as well. Both go through here, so they use the same text view and costs.
int32_t fuzzy(const char32_t* begin, const char32_t* end, const filter_entry& entry, uint32_t options,
              match_position_set* positions) {
    if (entry.wide()) {
        const std::u32string_view t = wide_text(entry);
        return positions ? fuzzy_match_positions(begin, end, t.data(), t.data() + t.size(), entry.costs,
                                                 *positions, options)
                         : fuzzy_score(begin, end, t.data(), t.data() + t.size(), entry.costs, options);
    }
    const std::string_view t = narrow_text(entry);
    return positions ? fuzzy_match_positions(begin, end, t.data(), t.data() + t.size(), entry.costs,
                                             *positions, options)
                     : fuzzy_score(begin, end, t.data(), t.data() + t.size(), entry.costs, options);
}

uint32_t entry_key(const ranked_entry& e) {
    return uint32_t(e.entry);
}

// Ascending score as an unsigned key: exact (negative) first, none last.
uint32_t score_key(const ranked_entry& e) {
    // The sum wraps modulo 2^32, which turns signed order into unsigned order: exact becomes
    // 0x30000000, a score of 0 becomes 0x40000000, weak 0x7FFFFFFF, limited 0xBFFFFFFE and none
    // 0xBFFFFFFF. A score below -0x40000000 other than exact's range would wrap to the far end, so
    // ordinary scores have to stay above that.
    return uint32_t(e.score) + 0x40000000u;
}

// Each call writes only the score of its own slot and reads tables that stay unchanged meanwhile,
// so slots can be scored in parallel and in whatever order.
struct score_body {
    const std::vector<completion_variant>* variants;
    const filter_entry* entries;
    const auto_complete_row_record* records;
    bool strict;

    void operator()(ranked_entry* slot) const {
        const size_t i = size_t(slot->entry);
        slot->score =
            score_completion_entry(*variants, entries[i], records[i], strict, completion_scorer_options);
    }
};

} // namespace

// Four passes take the key one byte at a time, lowest first. Each pass keeps the order of equal
// digits, so the last pass leaves the slots ordered by the whole key. count must not exceed
// slots.size(); scratch only grows, so it can be reused between calls.
void radix_sort_completions(std::vector<ranked_entry>& slots, std::vector<ranked_entry>& scratch,
                            size_t count, uint32_t (*key)(const ranked_entry&)) {
    scratch.resize(std::max(scratch.size(), count));
    for (int shift = 0; shift < 32; shift += 8) {
        size_t counts[256] = {};
        for (size_t i = 0; i < count; ++i)
            ++counts[(key(slots[i]) >> shift) & 0xFF];
        // When one bucket holds everything the pass would copy the slots back in the same order.
        // Testing count first keeps slots[0] from being read in an empty list.
        if (count == 0 || counts[(key(slots[0]) >> shift) & 0xFF] == count)
            continue;
        size_t offsets[256];
        size_t sum = 0;
        for (int d = 0; d < 256; ++d) {
            // A digit's offset is the number of slots with smaller digits: counts of 2, 0 and 3
            // give offsets 0, 2 and 2.
            offsets[d] = sum;
            sum += counts[d];
        }
        for (size_t i = 0; i < count; ++i)
            scratch[offsets[(key(slots[i]) >> shift) & 0xFF]++] = slots[i];
        std::copy(scratch.begin(), scratch.begin() + ptrdiff_t(count), slots.begin());
    }
}

// The best variant wins, and the length of its part then decides how good the score must be. The
// result is none if no variant matched, and limited or weak if the match stays ranked without
// being shown.
int32_t score_completion_entry(const std::vector<completion_variant>& variants, const filter_entry& entry,
                               const auto_complete_row_record& record, bool strict, uint32_t options) {
    int32_t best = auto_complete_score::none;
    size_t c = 0;
    for (size_t i = 0; i < variants.size(); ++i) {
        const completion_variant& variant = variants[i];
        const int32_t k = chosen_part(variant, entry);
        if (k < 0)
            continue;
        const size_t length = variant.parts[size_t(k)];
        // A plain completion as long as what is typed would only insert it again.
        if (record.plain && length == entry.char_count)
            continue;
        // Parts are suffixes, so the start is counted back from the end: in "foo.bar" a part of
        // length 3 starts at 7 - 3 = 4 and is "bar".
        const char32_t* part = variant.text.data() + (variant.text.size() - length);
        const int32_t f = fuzzy(part, part + length, entry, options, nullptr);
        if (f == no_match)
            continue;
        // Priority lowers the score and a swapped variant pays 50: a fuzzy score of -120 with
        // priority 10 becomes -130 for the typed text and -80 for a swapped one.
        int32_t g = f - int32_t(entry.priority) + (i > 0 ? 50 : 0);
        if (i == 0 && (entry.flags & completion_entry_exact_first) && part_equals_text(part, length, entry))
            g = auto_complete_score::exact;
        // The strict comparison leaves ties with the earlier variant, so the text as typed beats a
        // swapped one. The winner's length is kept for the limits below.
        if (g < best) {
            best = g;
            c = length;
        }
    }
    if (best == auto_complete_score::none)
        return best;
    if (c >= 3 && best > 50)
        return auto_complete_score::limited;
    if (c >= 2) {
        // The bar rises with the length: four characters need -200 or lower when strict, else -80.
        // A score of -100 is then weak in strict mode and kept as it is otherwise. A single
        // character has no bar.
        const int32_t threshold = (strict ? -50 : -20) * int32_t(c);
        if (best > threshold)
            return auto_complete_score::weak;
    }
    return best;
}

completion_ranking::completion_ranking(std::vector<filter_entry> entries,
                                       std::vector<auto_complete_row_record> records, bool strict)
    : scheduler(&global_task_scheduler()), entries_(std::move(entries)), records_(std::move(records)),
      strict_(strict) {
    // recalculate reads variants_.front(), so an empty variant has to be there first.
    variants_.push_back({});
    recalculate();
}

void completion_ranking::score(size_t count) {
    score_body body{&variants_, entries_.data(), records_.data(), strict_};
    ranked_entry* begin = ranked_.data();
    if (scheduler && count > 1)
        parallel_for(*scheduler, begin, begin + count, body);
    else
        for (ranked_entry* slot = begin; slot != begin + count; ++slot)
            body(slot);
}

// Sorting by entry and then stably by score leaves equal scores in entry order, even after a
// refine that starts from score order. Strict mode stops after the first sort and shows matches in
// entry order. Entries scored none leave ranked_ here, and a later refine cannot bring them back.
void completion_ranking::order_ranked() {
    const size_t count = ranked_.size();
    radix_sort_completions(ranked_, scratch_, count, entry_key);
    if (strict_) {
        std::erase_if(ranked_, [](const ranked_entry& e) { return e.score == auto_complete_score::none; });
        return;
    }
    radix_sort_completions(ranked_, scratch_, count, score_key);
    // The binary search relies on the score sort having put none behind everything else.
    const auto first_none = std::partition_point(ranked_.begin(), ranked_.end(), [](const ranked_entry& e) {
        return e.score != auto_complete_score::none;
    });
    ranked_.erase(first_none, ranked_.end());
}

void completion_ranking::build_rows() {
    rows_.clear();
    size_t words = 0;
    for (const ranked_entry& e : ranked_) {
        // This skips weak and limited, which remain in ranked_ so that a longer text can score
        // them again.
        if (e.score > auto_complete_score::weak - 1)
            continue;
        const uint8_t source = records_[size_t(e.entry)].source;
        if (source == completion_source::owner_word || source == completion_source::buffer_word) {
            // The loop goes on past a full word quota because completions from other sources may
            // still follow.
            if (words == max_word_rows)
                continue;
            ++words;
        }
        rows_.push_back(e);
    }
}

// Scores start at 0, so with an empty text, which is not scored, all entries stay ranked in entry
// order and only the word limit applies.
void completion_ranking::recalculate() {
    ranked_.resize(entries_.size());
    for (size_t i = 0; i < entries_.size(); ++i)
        ranked_[i] = {0, int32_t(i)};
    if (!variants_.front().text.empty()) {
        score(ranked_.size());
        order_ranked();
    }
    build_rows();
}

void completion_ranking::refine() {
    score(ranked_.size());
    order_ranked();
    build_rows();
}

int32_t completion_ranking::set_filter_text(const std::string& text, size_t minimum_part_length) {
    if (text == filter_text_)
        return 0;
    // Each swapped variant is one more match per entry, so swaps are tried only for smaller lists.
    const bool transpositions = entries_.size() < 5000 && !strict_;
    const std::u32string typed = utf8_to_utf32(substring(text));
    // This must be decoded before filter_text_ is replaced. Going from "ab" to "abc" refines,
    // while "abc" to "ab" or "a" to "a.b" recalculates.
    const std::u32string old_typed = utf8_to_utf32(substring(filter_text_));
    // Narrowing keeps only what the shorter text ranked. That holds while the text is one part: a
    // separator splits it into parts, and a longer text can choose a shorter part of an entry than
    // before, which entries dropped earlier may match; such texts rank everything again.
    const bool extends = typed.size() > old_typed.size() && typed.starts_with(old_typed) &&
                         std::none_of(typed.begin(), typed.end(), is_completion_separator);
    filter_text_ = text;
    variants_ = completion_query_variants(typed, minimum_part_length, transpositions);
    if (extends) {
        refine();
        return 1;
    }
    recalculate();
    return 2;
}

// Variants compete as in scoring, with the same 50 for a swap, but without priority, exact matches
// or the plain rule. The set stays as constructed if nothing matches.
match_position_set completion_ranking::match_positions(int32_t entry_index) const {
    const filter_entry& entry = entries_[size_t(entry_index)];
    match_position_set best_positions;
    int32_t best = no_match;
    for (size_t i = 0; i < variants_.size(); ++i) {
        const completion_variant& variant = variants_[i];
        const int32_t k = chosen_part(variant, entry);
        if (k < 0)
            continue;
        const size_t length = variant.parts[size_t(k)];
        const char32_t* part = variant.text.data() + (variant.text.size() - length);
        match_position_set positions;
        int32_t f = fuzzy(part, part + length, entry, completion_scorer_options, &positions);
        if (f == no_match)
            continue;
        if (i > 0)
            f += 50;
        if (f < best) {
            best = f;
            best_positions = positions;
        }
    }
    return best_positions;
}
