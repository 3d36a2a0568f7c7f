// "chain": runs a list of commands one after another, each found the way a key binding finds it, so
// that one key, menu entry or palette row can do several things.
#pragma once

#include "ui/controls/commands/command.h"

class control;

// Main thread. Arguments: {"commands": [...]}, each element {"command": name, "args": ...} or
// [name, args]; an array of any other length than two, or an object without "args", runs with an
// empty object.
class chain_command final : public command {
public:
    // owner: the control whose command list holds this command; the commands are looked up along
    // the focus chain of the window it is in when they run, so a tab moved to another window takes
    // its chains along. May be none (then no window is searched).
    explicit chain_command(const control* owner) : owner_(owner) {}

    const char* name() const override { return "chain"; }
    // "Run N commands", N counting every element of "commands", malformed ones too.
    const char* caption(const value& args, inline_buffer* buffer) const override;
    // Without a context nothing runs: the commands need the context to be looked up in.
    void run(const value&) override {}
    // Runs the commands in order; the first one that is not found or not enabled ends the chain.
    void run(const value& args, const context_variable_map& context) override;
    // Whether every well-formed element finds an enabled command.
    bool is_enabled_in_context(const value& args, const context_variable_map& context) const override;
    // Whether every well-formed element finds an enabled command that is visible.
    bool is_visible_in_context(const value& args, const context_variable_map& context) const override;

private:
    const control* owner_;
};
