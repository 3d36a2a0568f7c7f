// A text input that remembers what was entered: stepping through older entries, edits kept with
// the entry they were made on until the next submission, and the entries saved with page state.
#pragma once

#include "core/history/text_history.h"
#include "core/json/json_value.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// What the input's controls send to the page.
struct history_input_message {
    enum kind_t : int32_t { text_changed = 0, older = 1, newer = 2, select = 3 };
    kind_t kind = text_changed;
    std::string text;
    int32_t position = 0;
};

class history_input {
public:
    static constexpr size_t dropdown_entries = 8;
    static constexpr size_t dropdown_label_bytes = 32;

    // keep_edits is always added.
    explicit history_input(int32_t flags);

    void update(const history_input_message& message);
    // Clamped to the draft (-1) and the last entry.
    void select(int32_t position);
    // Records the text as the newest entry and shows it.
    void submit();
    // Replaces the text from outside; it becomes the draft.
    void set_text(std::string new_text);
    // Under "history": the entries, newest first.
    void save_state(value::object& state) const;
    void load_state(const value::object& state);
    // (position as decimal text, label) for the dropdown: the first eight items, trimmed, long ones
    // cut to 32 bytes and "...".
    std::vector<std::pair<std::string, std::string>> dropdown() const;

    int32_t index() const { return index_; }
    const std::string& text() const { return text_; }
    text_history& entries() { return history_; }
    const text_history& entries() const { return history_; }
    // Items: the draft and every entry.
    int32_t item_count() const { return int32_t(history_.size()); }

private:
    text_history history_;
    int32_t index_ = -1;
    std::string text_;
};
