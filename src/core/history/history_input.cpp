// Stepping, editing, submitting and saving a history input.
#include "core/history/history_input.h"

#include <algorithm>

// Keeps the shown text, text_, in step with a position, index_, in the history, where -1 is the
// draft and 0 the newest entry. Messages from the controls either change the text or move the
// position. Moving stores the text as an edit of the item being left, which is why the edit flag
// is forced on here.
history_input::history_input(int32_t flags) : history_(flags | text_history::keep_edits) {}

void history_input::update(const history_input_message& message) {
    switch (message.kind) {
    case history_input_message::text_changed:
        text_ = message.text;
        break;
    case history_input_message::older:
        select(index_ + 1);
        break;
    case history_input_message::newer:
        select(index_ - 1);
        break;
    case history_input_message::select:
        select(message.position);
        break;
    }
}

void history_input::select(int32_t position) {
    position = std::max(position, -1);
    // The upper limit is applied last: in an empty history, position 0 becomes 0 - 1 = -1, the
    // draft.
    if (position >= item_count())
        position = item_count() - 1;
    if (position != index_) {
        // Has to run while index_ still names the item being left.
        history_.set_edit(index_, text_);
        index_ = position;
    }
    text_ = history_.get(index_);
}

void history_input::submit() {
    history_.add(text_);
    index_ = 0;
}

void history_input::set_text(std::string new_text) {
    if (new_text == text_)
        return;
    // Copied into the draft's slot first, because new_text is moved away below.
    if (new_text != history_.get(-1))
        history_.set_edit(-1, new_text);
    index_ = -1;
    text_ = std::move(new_text);
}

void history_input::save_state(value::object& state) const {
    state["history"] = history_.to_value();
}

void history_input::load_state(const value::object& state) {
    auto found = state.find("history");
    if (found == state.end())
        return;
    // The list is newest first and the ring keeps what came last: an over-long list keeps its
    // last entries.
    history_.from_value(found->second);
}

std::vector<std::pair<std::string, std::string>> history_input::dropdown() const {
    std::vector<std::pair<std::string, std::string>> out;
    const size_t count = std::min<size_t>(size_t(item_count()), dropdown_entries);
    for (size_t i = 0; i < count; ++i) {
        // An unsaved edit shows here in place of its entry.
        const std::string& item = history_.get(int32_t(i));
        const size_t first = item.find_first_not_of("\r\n ");
        const size_t last = item.find_last_not_of("\r\n ");
        // For "  ab" and a newline, first is 2 and last is 3, which gives "ab"; an entry of blanks
        // alone gets an empty label.
        std::string label = first == std::string::npos ? std::string() : item.substr(first, last - first + 1);
        if (label.size() > dropdown_label_bytes)
            label = label.substr(0, dropdown_label_bytes) + "...";
        out.emplace_back(std::to_string(i), std::move(label));
    }
    return out;
}
