// The aspect that runs key bindings: key and character events that no control previewed are
// matched against the window's key-binding table, typed characters that may begin a sequence are
// shown provisionally, and completed bindings run their commands along the focus chain.
#pragma once

#include <cstdint>
#include <vector>

#include "core/memory/ref_counted.h"
#include "ui/controls/input/key_sequence_matcher.h"
#include "ui/controls/tree/control.h"
#include "ui/window/impl/window_aspect.h"

class window;
class window_impl;

// Answers one context rule of a binding for the window.
// A plain function: one fixed rule, chosen by the window factory.
using key_binding_context_query = bool (*)(window& w, const context_rule& rule);

// Main thread only.
class window_input_automata_aspect final : public window_aspect {
public:
    window_input_automata_aspect(window_impl& w, key_binding_context_query query);
    ~window_input_automata_aspect() override;

    bool handle_event(px_event_t* event) override;
    void notify_event(px_event_t* event) override;

    // Abandons a pending sequence without running or delivering it; characters shown provisionally
    // stay (they are committed).
    void reset();

private:
    static bool context_holds(const context_rule& rule, void* aspect);

    bool key_or_character(const px_event_t& event, control& root);
    // More than the sequence gap since the last key or character: the sequence starts over.
    void note_input_time();
    bool feeds_matcher(const px_event_t& event) const;
    void log_event(const px_event_t& event) const;
    // Asks the focus chain for a control to show pending characters and sends it the characters.
    void show_provisionally(control& root, const std::vector<px_event_t>& characters);
    void settle_provisional(const std::vector<px_event_t>& pending_before,
                            std::vector<match_result>& outputs);
    // True when the output counts as handled.
    bool deliver(const match_result& output, bool last, control& root);
    bool run_command(const match_result& output, control& root);

    window_impl& window_;
    key_binding_context_query query_;
    key_sequence_matcher matcher_;
    int64_t last_input_ms_ = 0;
    SP<control> provisional_;
    // For lone modifier taps; 0 after any key release.
    int32_t last_pressed_key_ = 0;
};
