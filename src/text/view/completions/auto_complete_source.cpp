// The completion list as a table: its rows as the ranking gives them, their controls, the width
// samples and the row completion history prefers.
#include "text/view/completions/auto_complete_source.h"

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

} // namespace

// Turns a list of completions into the rows of a table and keeps the table informed as filtering
// changes them. Entries and records are parallel vectors, and a ranked row holds the index into
// both, so lookups go from row to entry to text and record. Ranking decides which rows exist; each
// change of filter then reports the old rows as removed and the new ones as inserted to the
// attached subscriber, if there is one. Selection is kept here as a row number, not an entry. Row
// controls are built on request from the current rows, and measuring builds a sample of them to
// find the list's width.
auto_complete_source::auto_complete_source(std::vector<filter_entry> entries,
                                           std::vector<auto_complete_row_record> records, memory_arena arena,
                                           std::string class_prefix, bool strict)
    : arena_(std::move(arena)), ranking_(std::move(entries), std::move(records), strict),
      label_class_(class_prefix + "_label"), hint_class_(class_prefix + "_label " + class_prefix + "_hint") {}

// Runs after the ranking has changed, so rows() is already the new list and the old length has to
// be passed in. A selected row past the new end becomes -1; a smaller one keeps its number, though
// another completion may now stand there.
void auto_complete_source::replace_rows(int32_t old_count) {
    if (selected_row_ >= int32_t(rows().size()))
        selected_row_ = -1;
    if (!subscriber_)
        return;
    // Removal and insertion go out as one bracketed change. Going from 5 rows to 3 sends a removal
    // of 5 at 0, then an insertion of 3 at 0; an empty side is left out.
    subscriber_->begin_changes();
    if (old_count > 0)
        subscriber_->rows_removed(0, old_count, false);
    if (!rows().empty())
        subscriber_->rows_inserted(0, int32_t(rows().size()), false);
    subscriber_->end_changes();
}

void auto_complete_source::recalculate_filter() {
    // Read before ranking, because rows() is the ranking's live list and its old length is lost
    // afterwards.
    const int32_t old_count = int32_t(rows().size());
    ranking_.recalculate();
    replace_rows(old_count);
}

int32_t auto_complete_source::set_filter_text(const std::string& text, size_t minimum_part_length) {
    const int32_t old_count = int32_t(rows().size());
    const int32_t change = ranking_.set_filter_text(text, minimum_part_length);
    // With 0 the rows are as before, so the table hears nothing.
    if (change != 0)
        replace_rows(old_count);
    return change;
}

void auto_complete_source::select(int32_t row, bool scroll) {
    if (row < 0 || row >= int32_t(rows().size()))
        return;
    const int32_t old = selected_row_;
    // Stored before the subscriber is told, so that is_selected() already answers for the new row
    // if the table asks during the notifications.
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
    if (rows().empty())
        return;
    // Stops at both ends instead of wrapping. With nothing selected (-1), a delta of 1 gives row
    // 0, and a delta of -1 gives -2, which is clamped to row 0 as well.
    const int32_t row = std::clamp(selected_row_ + delta, 0, int32_t(rows().size()) - 1);
    select(row, show);
}

bool auto_complete_source::row_clicked(int32_t row, const px_mouse_button_event_t&) {
    // The table's handler hears the click as well: a click on a row commits it.
    select(row, false);
    return false;
}

// Gives -1 for an entry that the filter or the row limit has left out.
int32_t auto_complete_source::row_of_entry(int32_t entry) const {
    for (size_t r = 0; r < rows().size(); ++r)
        if (rows()[r].entry == entry)
            return int32_t(r);
    return -1;
}

// Looks up the last word of the filter text, the part after its last separator, among the
// remembered texts. The result is row 0 when there is no such word or no remembered choice is
// among the rows searched.
int32_t auto_complete_source::history_row(const recent_entry_list& history) const {
    if (filter_text().empty())
        return 0;
    const std::u32string typed = utf8_to_utf32(substring(filter_text()));
    size_t start = typed.size();
    while (start > 0 && !is_completion_separator(typed[start - 1]))
        --start;
    const std::string word = utf32_to_utf8(u32_range(typed.data() + start, typed.data() + typed.size()));
    if (word.empty())
        return 0;
    // Searches the best 32 rows at most. The lower bound makes n 1 for an empty list, so the loop
    // below also has to check against rows().size().
    const size_t n = std::clamp<size_t>(rows().size(), 1, 32);
    int32_t result = 0;
    size_t best_length = SIZE_MAX;
    // Oldest first, so that of equal keys the newest choice decides.
    for (uint64_t i = history.size(); i-- > 0;) {
        const auto& [key, value] = history.at(i);
        // A later key must be strictly shorter to replace a match. For the word "pr", finding
        // "prin" at row 4 and then "pri" at row 2 gives row 2. A key whose choice is not among the
        // searched rows leaves best_length alone, so a longer key can still win.
        if (key.size() >= best_length || !key.starts_with(word))
            continue;
        for (size_t r = 0; r < n && r < rows().size(); ++r) {
            const filter_entry& entry = entries()[size_t(rows()[r].entry)];
            const auto_complete_row_record& record = records()[size_t(rows()[r].entry)];
            std::string shown = entry.display_text().to_string();
            // Snippets may share a trigger, so their history value carries the annotation after a
            // tab; whatever records a pick must build the same string or it will not be found.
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

namespace {

// The row's labels read like the text being completed: the view's face, size and options.
void apply_completion_font(font_descriptor& font, const auto_complete_style& style) {
    font.set_locked(false);
    font.set_face(style.font_face);
    font.set_size({style.font_size, false});
    font.set_style(style.font_options);
    font.set_locked(true);
}

} // namespace

// Takes a row, not an entry, and gives null out of range.
SP<control> auto_complete_source::create_cell(int32_t row, bool) {
    if (row < 0 || row >= int32_t(rows().size()))
        return nullptr;
    const int32_t index = rows()[size_t(row)].entry;
    const filter_entry& entry = entries()[size_t(index)];
    const auto_complete_row_record& record = records()[size_t(index)];

    SP<filter_label_control> trigger(new filter_label_control(false, false));
    trigger->set_class(label_class_.c_str());
    trigger->matches = match_positions(index);
    trigger->set_text(entry.display_text());

    SP<label_control> kind;
    const symbol_kind id = symbol_kind(record.kind_id);
    // The letter is a single code point, passed on as a UTF-32 range of length one. Without a
    // letter an empty label is still made, so the line gets a kind label in either case.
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
    // The style is asked for anew for each cell, so cells made later follow a changed font or
    // colour. The trigger's font has its own descriptor type, hence the same steps as in
    // apply_completion_font written out.
    if (style) {
        const auto_complete_style look = style();
        filter_font_descriptor& font = trigger->font();
        font.set_locked(false);
        font.set_face(look.font_face);
        font.set_size({look.font_size, false});
        font.set_style(look.font_options);
        font.set_locked(true);
        trigger->set_fg(look.colour);
        apply_completion_font(kind->font(), look);
        kind->set_fg(look.colour);
        if (hint) {
            apply_completion_font(hint->font(), look);
            hint->set_own_fg(look.colour);
        }
    }
    SP<filter_line_control> line(new filter_line_control(symbol_kind_theme_class(id), kind.get(),
                                                         "trigger_container", trigger.get(), nullptr,
                                                         hint.get(), {}));
    // The link back to the line can be set only now, since the line is built from the finished
    // labels.
    trigger->row = line.get();
    return line;
}

// Not a pure query: an attached table is told at the end that its rows changed. The search for
// details stops at the first row that has some, and definitions are counted only for rows without
// details of their own.
void auto_complete_source::collect_widest_rows(bool& has_details, std::vector<int32_t>& trigger_sample,
                                               std::vector<int32_t>& annotation_sample) {
    constexpr size_t sample_size = 32;
    has_details = false;
    for (size_t r = 0; r < rows().size() && !has_details; ++r) {
        const size_t e = size_t(rows()[r].entry);
        has_details = !records()[e].details.empty() ||
                      (definition_count && definition_count(entries()[e].display_text()) > 0);
    }
    // Widest first: the key is the complement of the grapheme count, and the sort is stable.
    std::vector<ranked_entry> by_trigger(rows().size());
    std::vector<ranked_entry> by_annotation(rows().size());
    for (size_t r = 0; r < rows().size(); ++r) {
        const size_t e = size_t(rows()[r].entry);
        // A text of 12 graphemes gets 65523 and one of 5 gets 65530, so the ascending sort puts
        // the longer first. Lengths from 65535 up share the key 0.
        const auto width = [](substring text) {
            return int32_t(0xFFFF - std::min<size_t>(grapheme_count(text), 0xFFFF));
        };
        // The entry field holds a row number here, because the samples are handed to
        // create_cell(), which expects rows.
        by_trigger[r] = {width(entries()[e].display_text()), int32_t(r)};
        by_annotation[r] = {width(records()[e].annotation), int32_t(r)};
    }
    for (auto* list : {&by_trigger, &by_annotation}) {
        radix_sort_completions(*list, scratch_, list->size(),
                               [](const ranked_entry& x) { return uint32_t(x.score); });
        std::vector<int32_t>& sample = list == &by_trigger ? trigger_sample : annotation_sample;
        sample.clear();
        for (size_t i = 0; i < list->size() && i < sample_size; ++i)
            sample.push_back((*list)[i].entry);
    }
    if (subscriber_ && !rows().empty())
        subscriber_->all_rows_changed();
}

// Measures both samples because the widest row may owe its width to a long annotation beside a
// short trigger. Grapheme counts only pick the candidates; the real width comes from the built
// cells. Both results are 0 for an empty list.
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
            // The cast relies on create_cell() returning a filter_line_control. The last measured
            // trigger row decides the value.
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
        const uint8_t flags =
            (item.flags & completion_item_flag::exact_first) ? completion_entry_exact_first : 0;
        // The priority becomes a whole number in one byte: 12.7 gives 12, 300 gives 255 and -4
        // gives 0.
        const uint8_t bonus = uint8_t(std::clamp(item.priority, 0.0f, 255.0f));
        make_completion_filter_entry(entries[i], item.trigger, item.trigger, flags, bonus, false, data.arena,
                                     scratch);
        records[i] = {item.annotation,  item.details, item.kind_name,           item.kind_id,
                      item.kind_letter, item.source,  is_plain_completion(item)};
    }
    // The arena moves only after the loop, which still passes it to each entry being made.
    // Afterwards the source owns it, and data must not be used as the holder of those texts.
    return SP<auto_complete_source>(new auto_complete_source(std::move(entries), std::move(records),
                                                             std::move(data.arena), "auto_complete", strict));
}
