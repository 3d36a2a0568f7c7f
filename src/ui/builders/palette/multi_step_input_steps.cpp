// Walking the steps of a multi-step input: loading, answering, going back, filtering, previewing.
#include "ui/builders/palette/multi_step_input_steps.h"

#include <utility>

#include "platform/window/command_string.h"
#include "ui/html/dom/html_escape.h"

namespace {

// Keeps the answered steps in three parallel stacks (texts, path values, chips) and rebuilds the
// shown step after an accepted answer or a step back. An answer goes through choose into
// push_step, which validates it and calls update; update loads the next step, or passes texts and
// path to run when the source reports completion. Going back pops one entry from each stack and
// updates again. Typing and selection moves change just the list and the preview.
bool same_path(const value::array& a, const value::array& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!a[i].equals(b[i]))
            return false;
    return true;
}

} // namespace

// An empty text gives no body at all, and push_step relies on that to find out whether a visible
// chip already exists.
std::string make_chip_html(substring chip_text, bool first) {
    if (chip_text.empty())
        return {};
    std::string html = first ? "<body id=command-palette-command>" : "<body id=command-palette-input>";
    html += html_escape(chip_text);
    html += "</body>";
    return html;
}

value make_event_record(uint32_t modifiers) {
    value event = value::make_object();
    make_modifier_keys_value(event, modifiers);
    return event;
}

multi_step_input_steps::multi_step_input_steps(std::unique_ptr<multi_step_input_data_source> data_source)
    : data_source_(std::move(data_source)) {}

multi_step_input_steps::~multi_step_input_steps() {
    // The list only borrows the data source; a table may still hold the list.
    list_ = nullptr;
    data_source_.reset();
}

void multi_step_input_steps::start(const value& initial) {
    if (initial.is_string()) {
        update(false);
        choose(initial.string_value(), -1, 0);
    } else if (initial.is_integer()) {
        update(false);
        choose(std::string(), int32_t(initial.integer_value()), 0);
    } else {
        update(true);
    }
}

// went_back_ is left alone here, because update still has to read it after this reset.
void multi_step_input_steps::clear_step() {
    selection_moved_ = false;
    has_input_ = false;
    text_.clear();
    placeholder_.clear();
    list_ = nullptr;
    preview_path_.clear();
    has_preview_path_ = false;
    preview_ = input_preview{};
}

void multi_step_input_steps::update(bool notify_parent) {
    clear_step();
    memory_arena arena(4096, 4096);
    input_step step;
    kind_ = data_source_->load_step(path_, step, arena);
    // Asked after load_step, which may have set the flag. The recursive call then loads the
    // previous step with went_back_ set, so that step is shown instead of being answered by its
    // initial value.
    if (!path_.empty() && data_source_->take_step_back()) {
        texts_.pop_back();
        path_.pop_back();
        chips_.pop_back();
        went_back_ = true;
        update(notify_parent);
        return;
    }
    value initial = data_source_->initial_value(path_);
    // With 3 items, an index of -1 or 3 becomes 0.
    if (step.selected_index < 0 || size_t(step.selected_index) >= step.items.size())
        step.selected_index = 0;

    if (kind_ == input_step_kind::complete) {
        // The answers move into locals first, so run gets its own copies and the members are
        // already empty if this object survives the call.
        std::vector<std::string> texts = std::move(texts_);
        value::array path = std::move(path_);
        texts_.clear();
        path_.clear();
        chips_.clear();
        // May destroy this object.
        data_source_->run(std::move(texts), std::move(path));
        return;
    }

    if (!initial.is_null()) {
        // After a step back the initial value must not answer, or the input would jump forward
        // again at once.
        const bool answer_it = !went_back_;
        went_back_ = false;
        if (answer_it) {
            std::string chip = data_source_->display_text(initial, step.text);
            // Once accepted, this object may be gone. A refused value leaves the step to be asked,
            // rather than an input with nothing to answer it.
            if (push_step(step.text, std::move(initial), std::move(chip), false, 0))
                return;
        } else {
            // The prefilled text goes too, so the next Backspace finds an empty input and can go
            // back further.
            step.text.clear();
        }
    }
    went_back_ = false;

    has_input_ = true;
    text_ = std::move(step.text);
    placeholder_ = std::move(step.placeholder);

    // No row could ever answer this step, so a null value is pushed without validation and the
    // walk continues.
    if (kind_ == input_step_kind::list && step.items.empty()) {
        push_step(std::string(), value(), "null", true, 0);
        return;
    }

    if (kind_ == input_step_kind::list) {
        // The items' texts point into the arena, so it moves into the list with them; otherwise it
        // would end with this call.
        list_ = SP<value_filter_source>(new value_filter_source(
            data_source_.get(), path_, std::move(step.items), std::move(step.details), std::move(arena)));
        refilter();
        // The selected index counts entries, not rows, so it is translated only after the filter
        // has settled the rows.
        const int32_t row = list_->row_of_entry(int32_t(step.selected_index));
        select_row(row);
        on_selection_changed(row);
    } else {
        update_preview(value(text_));
    }
    if (listener_)
        listener_->step_rebuilt(notify_parent);
}

// A view into the entry's text, not a copy: "Open", tab, "Ctrl+O" gives "Open".
substring multi_step_input_steps::row_text(int32_t row) const {
    substring text = list_->row_entry(row).display_text();
    for (const char* p = text.begin; p != text.end; ++p)
        if (*p == '\t')
            return substring(text.begin, p);
    return text;
}

void multi_step_input_steps::choose(const std::string& typed, int32_t row, uint32_t modifiers, bool by_key) {
    value chosen;
    std::string chip;
    if (list_ && by_key && !selection_moved_) {
        chosen = data_source_->value_for_text(path_, typed, list_->row_count() > 0);
        if (!chosen.is_null()) {
            chip = data_source_->display_text(chosen, substring(typed));
            push_step(typed, std::move(chosen), std::move(chip), false, modifiers);
            return;
        }
    }
    if (list_) {
        if (list_->row_count() == 0)
            return;
        // press_enter passes -1 when nothing is selected; a row past the end falls back to the
        // first one as well.
        if (row < 0 || row >= list_->row_count())
            row = 0;
        const substring entry_text = row_text(row);
        chosen = data_source_->value_for_item(path_, list_->row_entry_index(row), entry_text);
        chip = data_source_->display_text(chosen, entry_text);
    } else {
        chosen = value(typed);
        chip = data_source_->display_text(chosen, typed);
    }
    push_step(typed, std::move(chosen), std::move(chip), false, modifiers);
}

bool multi_step_input_steps::push_step(std::string text, value chosen, std::string chip_text,
                                       bool skip_validation, uint32_t modifiers) {
    // Empty chips don't count: if the earlier chips are all empty, this one still gets the
    // command's id.
    bool first_chip = true;
    for (const std::string& chip : chips_)
        if (!chip.empty())
            first_chip = false;
    texts_.push_back(std::move(text));
    // validate judges the last value of the path, so the answer is pushed before the check, and a
    // refusal pops all three stacks to keep them the same length.
    path_.push_back(std::move(chosen));
    chips_.push_back(make_chip_html(chip_text, first_chip));
    const value event = make_event_record(modifiers);
    if (!skip_validation && !data_source_->validate(path_, event)) {
        texts_.pop_back();
        path_.pop_back();
        chips_.pop_back();
        return false;
    }
    // The source hears of the answer before update asks it for the next step.
    data_source_->step_entered(path_, event);
    update(true);
    return true;
}

void multi_step_input_steps::pop_step() {
    if (path_.empty())
        return;
    // A preview path is the path plus one candidate, so with 2 answers it holds 3 values. The
    // source is told before update clears it.
    if (has_preview_path_ && preview_path_.size() > path_.size()) {
        data_source_->leave_step(preview_path_);
        preview_path_.clear();
        has_preview_path_ = false;
    }
    texts_.pop_back();
    path_.pop_back();
    chips_.pop_back();
}

void multi_step_input_steps::go_back() {
    if (path_.empty())
        return;
    went_back_ = true;
    pop_step();
    update(true);
}

void multi_step_input_steps::press_enter(uint32_t modifiers) {
    // A copy, because text_ can be emptied or destroyed before choose returns.
    const std::string typed = has_input_ ? text_ : std::string();
    choose(typed, list_ ? list_->selected_row() : -1, modifiers, true);
}

bool multi_step_input_steps::press_backspace() {
    // On the first step an empty input still takes the key, though go_back then does nothing.
    if (!has_input_ || !text_.empty())
        return false;
    go_back();
    return true;
}

void multi_step_input_steps::click_row(int32_t row, uint32_t modifiers) {
    choose(has_input_ ? text_ : std::string(), row, modifiers);
}

void multi_step_input_steps::set_text(const std::string& text) {
    if (!has_input_)
        return;
    text_ = text;
    if (list_)
        refilter();
    else
        update_preview(value(text_));
}

void multi_step_input_steps::refilter() {
    if (text_ == list_->filter_text())
        return;
    // The entry index is remembered because refiltering renumbers rows: entry 7 may move from row
    // 3 to row 0.
    int32_t remembered = -1;
    if (selection_moved_ && list_->selected_row() >= 0)
        remembered = int32_t(list_->row_entry_index(list_->selected_row()));
    list_->refine_filter(text_);
    int32_t row = remembered >= 0 ? list_->row_of_entry(remembered) : -1;
    // When the remembered entry is filtered out, the selection counts as unmoved again, so Enter
    // offers the typed text to the source first.
    if (row < 0) {
        selection_moved_ = false;
        row = list_->row_count() > 0 ? 0 : -1;
    }
    if (listener_)
        listener_->rows_changed();
    select_row(row);
    on_selection_changed(row);
}

void multi_step_input_steps::select_row(int32_t row) {
    list_->select(row, false);
}

void multi_step_input_steps::move_selection(bool forward) {
    if (!list_)
        return;
    selection_moved_ = true;
    list_->move_selection(forward ? 1 : -1, false, true);
    on_selection_changed(list_->selected_row());
}

void multi_step_input_steps::on_selection_changed(int32_t row) {
    // Previews the row that choose would take for a negative index; without rows the candidate is
    // null.
    if (row < 0 && list_ && list_->row_count() > 0)
        row = 0;
    value chosen;
    if (list_ && row >= 0)
        chosen = data_source_->value_for_item(path_, list_->row_entry_index(row), row_text(row));
    update_preview(std::move(chosen));
}

void multi_step_input_steps::update_preview(value chosen) {
    value::array candidate = path_;
    candidate.push_back(std::move(chosen));
    // Typing that leaves the same candidate selected does not ask the source for the preview
    // again.
    if (has_preview_path_ && same_path(candidate, preview_path_))
        return;
    preview_path_ = std::move(candidate);
    has_preview_path_ = true;
    preview_ = data_source_->preview(preview_path_);
}
