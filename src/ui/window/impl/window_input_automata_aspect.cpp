// Key bindings in a window: which key events reach the matcher, provisional characters, and running
// what the matcher decided.
#include "ui/window/impl/window_input_automata_aspect.h"

#include <algorithm>
#include <cstdio>

#include "core/base/log.h"
#include "core/json/json_value.h"
#include "core/text/unicode.h"
#include "platform/key_names.h"
#include "platform/px_event.h"
#include "platform/state/platform_state.h"
#include "platform/window/command_string.h"
#include "platform/window/key_binding_table.h"
#include "platform/window/log_flags.h"
#include "ui/controls/tree/control.h"
#include "ui/controls/tree/control_message.h"
#include "ui/controls/tree/dispatch.h"
#include "ui/window/impl/focus_command.h"
#include "ui/window/impl/window_impl.h"

namespace {

// Keys further apart than this start a new sequence.
constexpr int64_t sequence_gap_ms = 1500;

// Characters are equal by code point alone; keys must also agree on direction and modifiers.
bool same_event(const px_event_t& a, const px_event_t& b) {
    if (a.kind != b.kind)
        return false;
    if (a.kind == px_event_char)
        return a.character.code_point == b.character.code_point;
    return a.key.down == b.key.down && a.key.key_code == b.key.key_code && a.key.modifiers == b.key.modifiers;
}

bool same_events(const std::vector<px_event_t>& a, const std::vector<px_event_t>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), same_event);
}

// The control message of one kind sent to a single control.
bool send(control& c, message_kind kind, const px_event_t* event = nullptr) {
    control_message message;
    message.event = event;
    return c.dispatch_message(kind, message);
}

} // namespace

window_input_automata_aspect::window_input_automata_aspect(window_impl& w, key_binding_context_query query)
    : window_(w), query_(query) {
    // The matcher gets this aspect as an untyped pointer and hands it back to context_holds, which
    // calls query_ without a null test. The test is therefore installed only when there is a
    // query.
    if (query_)
        matcher_.set_context_test(&window_input_automata_aspect::context_holds, this);
}

window_input_automata_aspect::~window_input_automata_aspect() = default;

bool window_input_automata_aspect::context_holds(const context_rule& rule, void* aspect) {
    auto* self = static_cast<window_input_automata_aspect*>(aspect);
    return self->query_(self->window_, rule);
}

void window_input_automata_aspect::reset() {
    // What was pending is dropped, not delivered: the user gave up on the sequence.
    matcher_.clear_pending();
    // Taken out of the member before the message is sent, so a reset reached from the control's
    // own handling finds nothing to commit again.
    if (SP<control> shown = std::move(provisional_))
        send(*shown, message_kind::commit_composition);
    // Forgetting the key also ends a possible tap: with control pressed, then a mouse click, the
    // release of control no longer matches and is not offered to the bindings.
    last_pressed_key_ = 0;
}

void window_input_automata_aspect::note_input_time() {
    const int64_t now = px_now_ms();
    // A gap of exactly 1500 ms continues the sequence, 1501 ms ends it. Releases are timed as
    // well, so a modifier held longer than the gap with no events in between is no longer a tap.
    if (now - last_input_ms_ > sequence_gap_ms)
        reset();
    last_input_ms_ = now;
}

// Clicks and focus changes end a pending sequence but are never consumed here, so later aspects
// still get to handle them.
bool window_input_automata_aspect::handle_event(px_event_t* event) {
    switch (event->kind) {
    case px_event_mouse_button:
    case px_event_focus_gained:
        reset();
        return false;
    case px_event_key:
    case px_event_char:
        break;
    default:
        return false;
    }
    // Held: a command may replace the window's root while later outputs are still to go out.
    const SP<control> root = window_.get_root_control();
    if (!window_.native_window() || !root)
        return false;
    return key_or_character(*event, *root);
}

// Called for events an earlier aspect consumed. They keep the sequence timing going, or end the
// sequence, but are not matched.
void window_input_automata_aspect::notify_event(px_event_t* event) {
    switch (event->kind) {
    case px_event_key:
    case px_event_char:
        note_input_time();
        return;
    case px_event_mouse_button:
    case px_event_focus_gained:
        reset();
        return;
    default:
        return;
    }
}

bool window_input_automata_aspect::feeds_matcher(const px_event_t& event) const {
    if (event.kind == px_event_char)
        return true;
    const int32_t code = event.key.key_code;
    const uint32_t modifiers = event.key.modifiers;
    const bool command_modifier = (modifiers & (px_mod_ctrl | px_mod_alt | px_mod_super)) != 0;
    // Printable keys without control, alt or super, and plain space, arrive as characters.
    const bool printable = code > 0;
    if (code == 0 || (printable && !command_modifier))
        return false;
    if (code == px_key_space && (modifiers & px_mod_keys) == 0)
        return false;
    // A modifier's press is kept from the matcher, while its release is fed: key_or_character has
    // already turned away releases that were not taps.
    return !(event.key.down && px_is_modifier_key(code));
}

void window_input_automata_aspect::log_event(const px_event_t& event) const {
    if (!log_input)
        return;
    if (event.kind == px_event_char) {
        // Whoever is typing a password or passphrase must not find it in the log.
        if (secret_input) {
            log_stream() << "chr evt: <hidden>";
            return;
        }
        char utf8[8];
        if (!utf8_encode_terminated(event.character.code_point, utf8))
            utf8[0] = '\0';
        char code[16];
        // The longest text, "0x" with eight digits and the terminator, takes 11 of the 16 bytes.
        std::snprintf(code, sizeof code, "0x%x", event.character.code_point);
        log_stream() << "chr evt: " << utf8 << " (" << code << ")";
        return;
    }
    std::string text = "key evt: ";
    const uint32_t modifiers = event.key.modifiers;
    if (modifiers & px_mod_shift)
        text += "shift+";
    if (modifiers & px_mod_ctrl)
        text += "ctrl+";
    if (modifiers & px_mod_alt)
        text += "alt+";
    if (modifiers & px_mod_super)
        text += "super+";
    char scratch[8];
    text += key_name(event.key.key_code, scratch);
    log_stream() << text;
}

// Runs one event through the matcher and delivers whatever comes out, which may include earlier
// events it had held back. The provisional text on screen is kept in step by comparing the
// matcher's pending characters before and after.
bool window_input_automata_aspect::key_or_character(const px_event_t& event, control& root) {
    note_input_time();
    if (event.kind == px_event_key) {
        const int32_t code = event.key.key_code;
        if (event.key.down) {
            last_pressed_key_ = code;
        } else {
            // Only the release of a modifier pressed on its own (a tap) goes on to the bindings.
            const bool tap = px_is_modifier_key(code) && code == last_pressed_key_;
            // Any release clears the key, so control down, C down, C up, control up is no tap: C
            // replaced control, its release left 0, and the last release finds no match.
            last_pressed_key_ = 0;
            if (!tap)
                return false;
        }
    }

    key_binding_table* table = window_.key_bindings();
    // Set anew for each event, because the window's table can be changed between two events.
    matcher_.set_bindings(table ? &table->bindings : nullptr);

    std::vector<px_event_t> pending_before;
    matcher_.leading_character_events(pending_before);

    std::vector<match_result> outputs;
    const bool fed = feeds_matcher(event);
    if (fed) {
        log_event(event);
        if (event.kind == px_event_char)
            matcher_.match_character_event(event, outputs);
        else
            matcher_.match_key_event(event, outputs);
    } else {
        // An event the matcher should not see becomes a plain output of its own. A pending
        // sequence stays untouched, so pressing shift halfway through does not break it.
        outputs.push_back({std::nullopt, event, false});
    }

    if (event.kind == px_event_char && outputs.empty()) {
        std::vector<px_event_t> pending_after;
        matcher_.leading_character_events(pending_after);
        // No output and a changed pending list mean the matcher kept this character as a possible
        // start, so it is shown while the outcome is open.
        if (!same_events(pending_before, pending_after))
            show_provisionally(root, {event});
    }

    const bool settle = !pending_before.empty() && !outputs.empty() && fed && provisional_;
    // Must come before delivery: the composition is closed before a command runs or further typing
    // reaches the control.
    if (settle)
        settle_provisional(pending_before, outputs);

    bool handled = false;
    for (size_t i = 0; i < outputs.size(); ++i) {
        if (deliver(outputs[i], i + 1 == outputs.size(), root))
            handled = true;
    }

    // The matcher may release some characters and still hold others. Settling emptied
    // provisional_, so those left begin a new composition.
    if (settle) {
        std::vector<px_event_t> still_pending;
        matcher_.leading_character_events(still_pending);
        if (!still_pending.empty())
            show_provisionally(root, still_pending);
    }
    // No outputs means the event was consumed, either held by the matcher or already on screen and
    // removed by settle_provisional.
    return outputs.empty() || handled;
}

void window_input_automata_aspect::show_provisionally(control& root,
                                                      const std::vector<px_event_t>& characters) {
    if (!provisional_) {
        control_message message;
        control* taker = dispatch_focus_message(message_kind::begin_composition, message, root);
        // With no taker the characters wait unseen in the matcher; provisional_ stays empty, so no
        // settling happens and they are delivered normally if they come out as typing.
        if (!taker)
            return;
        provisional_ = taker;
    }
    for (const px_event_t& character : characters)
        send(*provisional_, message_kind::event, &character);
}

void window_input_automata_aspect::settle_provisional(const std::vector<px_event_t>& pending_before,
                                                      std::vector<match_result>& outputs) {
    // The shown characters came out as plain typing: the control keeps them, and they are not
    // delivered a second time.
    bool typed = outputs.size() >= pending_before.size();
    for (size_t i = 0; typed && i < pending_before.size(); ++i)
        typed = !outputs[i].command && same_event(outputs[i].event, pending_before[i]);
    const SP<control> shown = std::move(provisional_);
    if (typed) {
        outputs.erase(outputs.begin(), outputs.begin() + static_cast<ptrdiff_t>(pending_before.size()));
        send(*shown, message_kind::commit_composition);
    } else {
        send(*shown, message_kind::cancel_composition);
    }
}

bool window_input_automata_aspect::deliver(const match_result& output, bool last, control& root) {
    if (output.command && *output.command == "noop") {
        if (log_commands)
            log_stream() << "noop command";
        return true;
    }
    // A binding with an empty command falls through and its event is delivered like ordinary
    // input.
    if (output.command && !output.command->empty())
        return run_command(output, root);
    control_message message;
    message.event = &output.event;
    const bool taken = dispatch_focus_chain(message_kind::event, message, root) != nullptr;
    // Only the last output's event decides whether the input was handled; an earlier one being
    // taken does not count.
    return last && taken;
}

bool window_input_automata_aspect::run_command(const match_result& output, control& root) {
    const std::string& text = *output.command;
    if (log_commands)
        log_stream() << "command: " << text;
    std::string name;
    value args;
    if (!split_command_string_or_log(text, name, args))
        return false;
    // A binding matched through the character wildcard learns which character was typed: for "x"
    // the arguments gain "character": "x", replacing a member of that name. Missing arguments
    // become an object first; arguments of another type pass unchanged.
    if (output.character_wildcard && output.event.kind == px_event_char) {
        if (args.is_null())
            args = value::make_object();
        if (args.is_object()) {
            char utf8[8];
            if (utf8_encode_terminated(output.event.character.code_point, utf8))
                args.members()["character"] = std::string(utf8);
        }
    }
    return run_command_on_focus_chain(root, substring(name), args);
}
