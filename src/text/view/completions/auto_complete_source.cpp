// Scoring, ordering and limiting the completion rows, their controls and the history's row.
#include "text/view/completions/auto_complete_source.h"

#include "core/concurrency/parallel_for.h"
#include "core/concurrency/task_scheduler.h"
#include "core/text/fuzzy_match.h"
#include "core/text/grapheme.h"
#include "ui/controls/kinds/symbol_kind.h"
#include "ui/widgets/filter/faux_filter_label_control.h"
#include "ui/widgets/filter/filter_label_control.h"
#include "ui/widgets/filter/filter_line_control.h"
#include "ui/widgets/filter/quick_panel_state.h"
#include "ui/widgets/labels/label_control.h"

#include <algorithm>
#include <string_view>

namespace {

using ranked_entry = auto_complete_source::ranked_entry;

constexpr uint8_t exact_match_flag = 0x02;
constexpr size_t max_word_rows = 8;

std::u32string_view wide_text(const filter_entry& entry) {
    return {static_cast<const char32_t*>(entry.chars), entry.char_count};
}

std::string_view narrow_text(const filter_entry& entry) {
    return {static_cast<const char*>(entry.chars), entry.char_count};
}

int32_t chosen_part(const completion_variant& variant, const filter_entry& entry) {
    return entry.wide() ? choose_part(variant, wide_text(entry)) : choose_part(variant, narrow_text(entry));
}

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

// One stable least-significant-digit pass series over a 32-bit key; passes whose digit all keys
// share are skipped.
template <class Key>
void radix_sort(std::vector<ranked_entry>& slots, std::vector<ranked_entry>& scratch, size_t count, Key key) {
    scratch.resize(std::max(scratch.size(), count));
    for (int shift = 0; shift < 32; shift += 8) {
        size_t counts[256] = {};
        for (size_t i = 0; i < count; ++i)
            ++counts[(key(slots[i]) >> shift) & 0xFF];
        if (count == 0 || counts[(key(slots[0]) >> shift) & 0xFF] == count)
            continue;
        size_t offsets[256];
        size_t sum = 0;
        for (int d = 0; d < 256; ++d) {
            offsets[d] = sum;
            sum += counts[d];
        }
        for (size_t i = 0; i < count; ++i)
            scratch[offsets[(key(slots[i]) >> shift) & 0xFF]++] = slots[i];
        std::copy(scratch.begin(), scratch.begin() + ptrdiff_t(count), slots.begin());
    }
}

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
        const char32_t* part = variant.text.data() + (variant.text.size() - length);
        const int32_t f = fuzzy(part, part + length, entry, options, nullptr);
        if (f == no_match)
            continue;
        int32_t g = f - int32_t(entry.priority) + (i > 0 ? 50 : 0);
        if (i == 0 && (entry.flags & exact_match_flag) && part_equals_text(part, length, entry))
            g = auto_complete_score::exact;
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
        const int32_t threshold = (strict ? -50 : -20) * int32_t(c);
        if (best > threshold)
            return auto_complete_score::weak;
    }
    return best;
}

auto_complete_source::auto_complete_source(std::vector<filter_entry> entries,
                                           std::vector<auto_complete_row_record> records, memory_arena arena,
                                           std::string class_prefix, bool strict)
    : scheduler(&global_task_scheduler()), arena_(std::move(arena)), entries_(std::move(entries)),
      records_(std::move(records)), label_class_(class_prefix + "_label"),
      hint_class_(class_prefix + "_label " + class_prefix + "_hint"), strict_(strict) {
    variants_.push_back({});
    recalculate_filter();
}

void auto_complete_source::score(size_t count) {
    score_body body{&variants_, entries_.data(), records_.data(), strict_};
    ranked_entry* begin = ranked_.data();
    if (scheduler && count > 1)
        parallel_for(*scheduler, begin, begin + count, body);
    else
        for (ranked_entry* slot = begin; slot != begin + count; ++slot)
            body(slot);
}

void auto_complete_source::order_ranked() {
    const size_t count = ranked_.size();
    radix_sort(ranked_, scratch_, count, [](const ranked_entry& e) { return uint32_t(e.entry); });
    if (strict_) {
        std::erase_if(ranked_, [](const ranked_entry& e) { return e.score == auto_complete_score::none; });
        return;
    }
    radix_sort(ranked_, scratch_, count,
               [](const ranked_entry& e) { return uint32_t(e.score) + 0x40000000u; });
    const auto first_none = std::partition_point(ranked_.begin(), ranked_.end(), [](const ranked_entry& e) {
        return e.score != auto_complete_score::none;
    });
    ranked_.erase(first_none, ranked_.end());
}

void auto_complete_source::build_rows() {
    rows_.clear();
    size_t words = 0;
    for (const ranked_entry& e : ranked_) {
        if (e.score > auto_complete_score::weak - 1)
            continue;
        const uint8_t source = records_[size_t(e.entry)].source;
        if (source == completion_source::owner_word || source == completion_source::buffer_word) {
            if (words == max_word_rows)
                continue;
            ++words;
        }
        rows_.push_back(e);
    }
}

void auto_complete_source::replace_rows(int32_t old_count) {
    if (subscriber_) {
        subscriber_->begin_changes();
        if (old_count > 0)
            subscriber_->rows_removed(0, old_count, false);
    }
    build_rows();
    if (selected_row_ >= int32_t(rows_.size()))
        selected_row_ = -1;
    if (subscriber_) {
        if (!rows_.empty())
            subscriber_->rows_inserted(0, int32_t(rows_.size()), false);
        subscriber_->end_changes();
    }
}

void auto_complete_source::recalculate_filter() {
    const int32_t old_count = int32_t(rows_.size());
    ranked_.resize(entries_.size());
    for (size_t i = 0; i < entries_.size(); ++i)
        ranked_[i] = {0, int32_t(i)};
    if (!variants_.front().text.empty()) {
        score(ranked_.size());
        order_ranked();
    }
    replace_rows(old_count);
}

void auto_complete_source::refine_filter() {
    const int32_t old_count = int32_t(rows_.size());
    score(ranked_.size());
    order_ranked();
    replace_rows(old_count);
}

int32_t auto_complete_source::set_filter_text(const std::string& text, size_t minimum_part_length) {
    if (text == filter_text_)
        return 0;
    const bool transpositions = entries_.size() < 5000 && !strict_;
    const std::u32string typed = utf8_to_utf32(substring(text));
    const std::u32string old_typed = utf8_to_utf32(substring(filter_text_));
    // Narrowing keeps only what the shorter text ranked. That holds while the text is one part: a
    // separator splits it into parts, and a longer text can choose a shorter part of an entry than
    // before, which entries dropped earlier may match; such texts rank everything again.
    const bool extends = typed.size() > old_typed.size() && typed.starts_with(old_typed) &&
                         std::none_of(typed.begin(), typed.end(), is_completion_separator);
    filter_text_ = text;
    variants_ = completion_query_variants(typed, minimum_part_length, transpositions);
    if (extends) {
        refine_filter();
        return 1;
    }
    recalculate_filter();
    return 2;
}

void auto_complete_source::select(int32_t row, bool scroll) {
    if (row < 0 || row >= int32_t(rows_.size()))
        return;
    const int32_t old = selected_row_;
    selected_row_ = row;
    if (!subscriber_)
        return;
    subscriber_->begin_changes();
    if (old >= 0)
        subscriber_->row_deselected(old);
    subscriber_->row_selected(row);
    subscriber_->end_changes();
    subscriber_->show_row(row, scroll, false);
}

void auto_complete_source::move_selection(int32_t delta, bool, bool show) {
    if (rows_.empty())
        return;
    const int32_t row = std::clamp(selected_row_ + delta, 0, int32_t(rows_.size()) - 1);
    select(row, show);
}

bool auto_complete_source::row_clicked(int32_t row, const px_mouse_button_event_t&) {
    // The table's handler hears the click as well: a click on a row commits it.
    select(row, false);
    return false;
}

int32_t auto_complete_source::row_of_entry(int32_t entry) const {
    for (size_t r = 0; r < rows_.size(); ++r)
        if (rows_[r].entry == entry)
            return int32_t(r);
    return -1;
}

int32_t auto_complete_source::history_row(const recent_entry_list& history) const {
    if (filter_text_.empty())
        return 0;
    const std::u32string typed = utf8_to_utf32(substring(filter_text_));
    size_t start = typed.size();
    while (start > 0 && !is_completion_separator(typed[start - 1]))
        --start;
    const std::string word = utf32_to_utf8(u32_range(typed.data() + start, typed.data() + typed.size()));
    if (word.empty())
        return 0;
    const size_t n = std::clamp<size_t>(rows_.size(), 1, 32);
    int32_t result = 0;
    size_t best_length = SIZE_MAX;
    // Oldest first, so that of equal keys the newest choice decides.
    for (uint64_t i = history.size(); i-- > 0;) {
        const auto& [key, value] = history.at(i);
        if (key.size() >= best_length || !key.starts_with(word))
            continue;
        for (size_t r = 0; r < n && r < rows_.size(); ++r) {
            const filter_entry& entry = entries_[size_t(rows_[r].entry)];
            const auto_complete_row_record& record = records_[size_t(rows_[r].entry)];
            std::string shown = entry.display_text().to_string();
            if (record.source == completion_source::snippet)
                shown += "\t" + record.annotation.to_string();
            if (shown == value) {
                result = int32_t(r);
                best_length = key.size();
                break;
            }
        }
    }
    return result;
}

match_position_set auto_complete_source::match_positions(int32_t entry_index) const {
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

SP<control> auto_complete_source::create_cell(int32_t row, bool) {
    if (row < 0 || row >= int32_t(rows_.size()))
        return nullptr;
    const int32_t index = rows_[size_t(row)].entry;
    const filter_entry& entry = entries_[size_t(index)];
    const auto_complete_row_record& record = records_[size_t(index)];

    SP<filter_label_control> trigger(new filter_label_control(false, false));
    trigger->set_class(label_class_.c_str());
    trigger->matches = match_positions(index);
    trigger->set_text(entry.display_text());

    SP<label_control> kind;
    const symbol_kind id = symbol_kind(record.kind_id);
    if (record.kind_letter != 0) {
        kind = SP<label_control>(new label_control(
            utf32_to_utf8(u32_range(reinterpret_cast<const char32_t*>(&record.kind_letter),
                                    reinterpret_cast<const char32_t*>(&record.kind_letter) + 1))));
        kind->set_tool_tip(record.kind_name.empty() ? symbol_kind_name(id).to_string()
                                                    : record.kind_name.to_string());
    } else {
        kind = SP<label_control>(new label_control(std::string()));
    }
    kind->set_class("kind_label");

    SP<faux_filter_label_control> hint;
    if (!record.annotation.empty()) {
        hint = SP<faux_filter_label_control>(new faux_filter_label_control(record.annotation.to_string()));
        hint->set_class(hint_class_.c_str());
    }
    SP<filter_line_control> line(new filter_line_control(symbol_kind_theme_class(id), kind.get(),
                                                         "trigger_container", trigger.get(), nullptr,
                                                         hint.get(), {}));
    trigger->row = line.get();
    return line;
}

void auto_complete_source::collect_widest_rows(bool& has_details, std::vector<int32_t>& trigger_sample,
                                               std::vector<int32_t>& annotation_sample) {
    constexpr size_t sample_size = 32;
    has_details = false;
    for (size_t r = 0; r < rows_.size() && !has_details; ++r) {
        const size_t e = size_t(rows_[r].entry);
        has_details = !records_[e].details.empty() ||
                      (definition_count && definition_count(entries_[e].display_text()) > 0);
    }
    // Widest first: the key is the complement of the grapheme count, and the sort is stable.
    std::vector<ranked_entry> by_trigger(rows_.size());
    std::vector<ranked_entry> by_annotation(rows_.size());
    for (size_t r = 0; r < rows_.size(); ++r) {
        const size_t e = size_t(rows_[r].entry);
        const auto width = [](substring text) {
            return int32_t(0xFFFF - std::min<size_t>(grapheme_count(text), 0xFFFF));
        };
        by_trigger[r] = {width(entries_[e].display_text()), int32_t(r)};
        by_annotation[r] = {width(records_[e].annotation), int32_t(r)};
    }
    for (auto* list : {&by_trigger, &by_annotation}) {
        radix_sort(*list, scratch_, list->size(), [](const ranked_entry& x) { return uint32_t(x.score); });
        std::vector<int32_t>& sample = list == &by_trigger ? trigger_sample : annotation_sample;
        sample.clear();
        for (size_t i = 0; i < list->size() && i < sample_size; ++i)
            sample.push_back((*list)[i].entry);
    }
    if (subscriber_ && !rows_.empty())
        subscriber_->all_rows_changed();
}

std::pair<double, double> measure_completion_rows(auto_complete_source& source, vec2 available) {
    bool has_details = false;
    std::vector<int32_t> triggers;
    std::vector<int32_t> annotations;
    source.collect_widest_rows(has_details, triggers, annotations);
    double widest = 0;
    double trigger_x = 0;
    for (int32_t row : annotations)
        if (SP<control> cell = source.create_cell(row, true))
            widest = std::max<double>(widest, cell->measure(available).preferred.x);
    for (int32_t row : triggers)
        if (SP<control> cell = source.create_cell(row, true)) {
            widest = std::max<double>(widest, cell->measure(available).preferred.x);
            trigger_x = static_cast<filter_line_control*>(cell.get())->text_left();
        }
    return {widest, trigger_x};
}

SP<auto_complete_source> make_auto_complete_source(completion_data& data, bool strict) {
    std::vector<filter_entry> entries(data.items.size());
    std::vector<auto_complete_row_record> records(data.items.size());
    std::u32string scratch;
    for (size_t i = 0; i < data.items.size(); ++i) {
        const completion_item& item = data.items[i];
        const uint8_t flags = (item.flags & completion_item_flag::exact_first) ? exact_match_flag : 0;
        const uint8_t bonus = uint8_t(std::clamp(item.priority, 0.0f, 255.0f));
        make_completion_filter_entry(entries[i], item.trigger, item.trigger, flags, bonus, false, data.arena,
                                     scratch);
        records[i] = {item.annotation,  item.details, item.kind_name,           item.kind_id,
                      item.kind_letter, item.source,  is_plain_completion(item)};
    }
    return SP<auto_complete_source>(new auto_complete_source(std::move(entries), std::move(records),
                                                             std::move(data.arena), "auto_complete", strict));
}
