// The process-wide menu delegate: menu entries, forwarded "command" actions and chained commands
// name commands by text, and this finds each along the window's focus chain, innermost control
// first, then among the application's own commands.
#pragma once

#include "core/base/context_variables.h"
#include "corvane/palette/commands/enabled_command_finder.h"
#include "platform/geometry.h"
#include "platform/menu/menu_item.h"
#include "ui/controls/commands/command_list.h"

#include <string>
#include <vector>

class key_binding_table;

// Main thread.
class app_menu_delegate final : public px_menu_delegate, public enabled_command_finder {
public:
    // fallback: the application's commands, may be empty; key_bindings: shown as shortcuts when the
    // window has no table of its own (not owned, may be null).
    app_menu_delegate(fallback_command_lookup fallback, key_binding_table* key_bindings);

    // Runs the command of the text: the first control of the focus chain that runs it, else the
    // application's command when it is enabled. with_context: the window's context (at the position
    // when one is given) is gathered anew, else the last one is used. add_event: the arguments get
    // "event" with the modifier keys held now.
    void run_menu_command(const char* text, px_window_t* window, const vec2* position, bool with_context,
                          bool add_event);
    // The entry's caption (coming in as the menu file's), enabled, checked, visible and shortcut.
    void describe_menu_item(const char* text, px_window_t* window, const vec2* position,
                            menu_item_state& item, std::vector<keystroke>& keys);
    command* find_enabled_command(substring name, const value& args, const context_variable_map& context,
                                  px_window_t* window) override;

    // The platform's entry points. Its run carries no context flag: every run gathers the context.
    void run(const char* text, px_window_t* window, void* user_data, bool position_given,
             bool with_event) override;
    void query(const char* text, px_window_t* window, void* user_data, menu_item_state& state,
               std::vector<keystroke>& keys) override;

    const context_variable_map& last_context() const { return context_; }

private:
    // The key sequence bound to the command, unless its "panel" condition fails for the window.
    void add_shortcut(const std::string& name, const value& args, px_window_t* native,
                      std::vector<keystroke>& keys);

    fallback_command_lookup fallback_;
    key_binding_table* key_bindings_;
    // The context of the last description, or of the last run that gathered one.
    context_variable_map context_;
};
