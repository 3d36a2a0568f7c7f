// The key-sequence automaton: bindings are tried from the last to the first against the pending
// events, oldest first.
#include "ui/controls/input/key_sequence_matcher.h"

namespace {

// A keystroke with character 0 is a key press with exactly these modifiers; any other is a typed
// character, -1 standing for any character.
bool keystroke_matches(const keystroke& key, const px_event_t& event, bool& wildcard) {
    if (key.character == 0) {
        return event.kind == px_event_key && event.key.key_code == key.key_code &&
               event.key.modifiers == key.modifiers;
    }
    if (event.kind != px_event_char)
        return false;
    if (key.character == -1) {
        wildcard = true;
        return true;
    }
    return event.character.code_point == static_cast<uint32_t>(key.character);
}

enum class attempt { mismatch, waiting, complete };

// Compares the pending events with the binding's keys until one of them runs out. count is the
// number of events the binding matched.
attempt try_binding(const key_binding& binding, const std::vector<px_event_t>& pending, size_t& count,
                    bool& wildcard) {
    const size_t keys = static_cast<size_t>(binding.key_count);
    wildcard = false;
    size_t i = 0;
    for (; i < pending.size() && i < keys; ++i) {
        if (!keystroke_matches(binding.keys[i], pending[i], wildcard))
            return attempt::mismatch;
    }
    count = i;
    return i < keys ? attempt::waiting : attempt::complete;
}

} // namespace

bool key_sequence_matcher::match_key_event(const px_event_t& event, std::vector<match_result>& results) {
    return match(event, results);
}

bool key_sequence_matcher::match_character_event(const px_event_t& event,
                                                 std::vector<match_result>& results) {
    return match(event, results);
}

void key_sequence_matcher::leading_character_events(std::vector<px_event_t>& out) const {
    for (const px_event_t& event : pending_) {
        if (event.kind != px_event_char)
            return;
        out.push_back(event);
    }
}

bool key_sequence_matcher::contexts_hold(const key_binding& binding) const {
    if (!context_test_)
        return true;
    for (const context_rule& rule : binding.context) {
        if (!context_test_(rule, context_))
            return false;
    }
    return true;
}

bool key_sequence_matcher::match(const px_event_t& event, std::vector<match_result>& results) {
    if (!bindings_) {
        results.push_back({std::nullopt, event, false});
        return false;
    }
    pending_.push_back(event);
    bool completed = false;
    while (!pending_.empty()) {
        bool decided = false;
        for (auto b = bindings_->rbegin(); b != bindings_->rend() && !decided; ++b) {
            // A binding without keys would complete having consumed nothing, for ever.
            if (b->key_count <= 0 || b->key_count > max_binding_keys)
                continue;
            size_t count = 0;
            bool wildcard = false;
            const attempt outcome = try_binding(*b, pending_, count, wildcard);
            if (outcome == attempt::mismatch || !contexts_hold(*b))
                continue;
            if (outcome == attempt::waiting)
                return true;
            results.push_back({b->command_text, pending_[count - 1], wildcard});
            pending_.erase(pending_.begin(), pending_.begin() + static_cast<ptrdiff_t>(count));
            decided = true;
        }
        completed = decided;
        if (!decided) {
            results.push_back({std::nullopt, pending_.front(), false});
            pending_.erase(pending_.begin());
        }
    }
    return completed;
}
