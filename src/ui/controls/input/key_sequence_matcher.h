// Turns a window's stream of key and character events into bound commands: events that may still
// begin a longer binding wait, and each event is handed back either with the command it completed
// or as an ordinary event for the focused control.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/px_event.h"
#include "platform/window/key_binding.h"

// One event handed back by the matcher.
struct match_result {
    // The completing binding's command text; none for an ordinary event.
    std::optional<std::string> command;
    // The event itself; for a completed binding, its last matched event.
    px_event_t event;
    // The completing binding matched a typed character through its any-character entry.
    bool character_wildcard = false;
};

// Evaluates one context rule of a binding against the window it is asked for.
// A plain function and context pointer: called for every rule of a sequence, with no heap state.
using context_rule_test = bool (*)(const context_rule& rule, void* context);

// Main thread. Later bindings take precedence over earlier ones; a binding applies only where all
// its context rules hold.
class key_sequence_matcher {
public:
    // The window's bindings in load order (not owned; none hands every event back unmatched), the
    // rule test (none: every rule holds) and what the test is asked about.
    void set_bindings(const std::vector<key_binding>* bindings) { bindings_ = bindings; }
    void set_context_test(context_rule_test test, void* context) {
        context_test_ = test;
        context_ = context;
    }
    const std::vector<key_binding>* bindings() const { return bindings_; }

    // Append the event (kind px_event_key or px_event_char) to the pending ones, then append to
    // results what could be decided. True when the call ended waiting for more keys, or when its
    // last decision completed a binding.
    bool match_key_event(const px_event_t& event, std::vector<match_result>& results);
    bool match_character_event(const px_event_t& event, std::vector<match_result>& results);

    // Appends the character events at the front of the pending ones, up to the first key event.
    void leading_character_events(std::vector<px_event_t>& out) const;
    // Drops the pending events without handing them back (the window gave up on the sequence).
    void clear_pending() { pending_.clear(); }
    size_t pending_count() const { return pending_.size(); }

private:
    bool match(const px_event_t& event, std::vector<match_result>& results);
    bool contexts_hold(const key_binding& binding) const;

    const std::vector<key_binding>* bindings_ = nullptr;
    context_rule_test context_test_ = nullptr;
    void* context_ = nullptr;
    std::vector<px_event_t> pending_;
};
