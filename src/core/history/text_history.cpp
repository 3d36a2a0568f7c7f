// Text history: duplicates, empty texts, unsaved edits and the saved form.
#include "core/history/text_history.h"

#include "core/text/url_passwords.h"

#include <algorithm>
#include <utility>

namespace {

// Holds submitted texts newest first in entries_, with unsaved edits beside them in edits_. Slot 0
// of edits_ is the draft and slot i + 1 belongs to entry i, so edits are valid only while the
// entries keep their places. Adding or loading therefore clears them before the listeners are
// told.
constexpr size_t longest_saved_entry = 65535;

} // namespace

text_history::text_history(int32_t flags) : flags_(flags) {
    reset_edits();
}

void text_history::reset_edits() {
    edits_.clear();
    // One slot for each possible entry and one for the draft, 129 in all; without the flag the
    // list stays empty.
    if (flags_ & keep_edits)
        edits_.resize(capacity + 1);
}

const std::string& text_history::get(int32_t index) const {
    static const std::string no_draft;
    if (index < 0)
        return edits_.empty() ? no_draft : edits_[0];
    // An empty slot means no edit, so the entry itself is returned. The index must be below
    // size().
    if ((flags_ & keep_edits) && !edits_[size_t(index) + 1].empty())
        return edits_[size_t(index) + 1];
    return entries_[size_t(index)];
}

void text_history::set_edit(int32_t index, std::string text) {
    // Without the edit flag there is nowhere to keep an edit.
    if (index < -1 || size_t(index + 1) >= edits_.size())
        return;
    edits_[size_t(index + 1)] = std::move(text);
}

void text_history::add(std::string text) {
    // Done first, so that the comparisons below see the text in the form in which it is stored.
    text = strip_url_passwords(std::move(text));
    if (flags_ & no_duplicates) {
        // Starts at 1 because a match at 0 is caught by the test before push_front. Adding "b" to
        // a, b, c erases index 1 and gives b, a, c.
        for (size_t i = 1; i < entries_.size(); ++i) {
            if (entries_[i] == text) {
                entries_.erase(i);
                break;
            }
        }
    }
    if (((flags_ & allow_empty) || !text.empty()) && (entries_.empty() || entries_[0] != text))
        entries_.push_front(std::move(text));
    // A new front entry shifts the others by one, which would leave the edits on the wrong
    // entries.
    if (flags_ & keep_edits)
        reset_edits();
    tell_listeners();
}

value text_history::to_value() const {
    value::array texts;
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].size() <= longest_saved_entry)
            texts.emplace_back(entries_[i]);
    }
    return value(std::move(texts));
}

// A value that is not an array still gets the empty edits back: the draft (get(-1)) must stay
// readable whatever the saved session held.
bool text_history::from_value(const value& v) {
    entries_.clear();
    reset_edits();
    if (!v.is_array())
        return false;
    for (const value& element : v.elements()) {
        if (element.is_string())
            entries_.push_back(element.string_value());
    }
    tell_listeners();
    return true;
}

void text_history::add_listener(history_listener* l) {
    listeners_.push_back(l);
}

void text_history::remove_listener(history_listener* l) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), l), listeners_.end());
}

// quiet_listeners does not suppress the call; it only passes false for notify.
void text_history::tell_listeners() {
    const bool notify = !(flags_ & quiet_listeners);
    // Loops over a copy, since a callback that adds or removes a listener would invalidate
    // iterators into listeners_.
    const std::vector<history_listener*> present = listeners_;
    for (history_listener* l : present)
        l->history_changed(notify);
}
