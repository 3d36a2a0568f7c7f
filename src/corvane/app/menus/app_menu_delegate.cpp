// Running and describing command texts along a window's focus chain, with the application's
// commands as the fallback.
#include "corvane/app/menus/app_menu_delegate.h"

#include "core/base/log.h"
#include "core/json/json_value.h"
#include "core/memory/memory_arena.h"
#include "core/text/inline_buffer.h"
#include "platform/px_input.h"
#include "platform/window/command_string.h"
#include "platform/window/key_binding_table.h"
#include "platform/window/log_flags.h"
#include "text/builders/menus/menu_captions.h"
#include "ui/controls/tree/control.h"
#include "ui/controls/tree/dispatch.h"
#include "ui/window/factory/default_window_factory.h"
#include "ui/window/impl/window_impl.h"
#include "ui/window/impl/window_list.h"

#include <string>
#include <utility>

namespace {

// Null stands for "no window" throughout, so callers can pass a missing native window straight
// through.
window_impl* window_of(px_window_t* native) {
    return native ? find_window(native) : nullptr;
}

// The window's root, then its focused child and so on down: empty without a window or a root.
control_list focus_chain_of(px_window_t* native) {
    control_list chain;
    window_impl* w = window_of(native);
    if (control* root = w ? w->get_root_control() : nullptr)
        root->append_self_and_focus_chain(chain);
    return chain;
}

// With a position the context describes what lies under that point; without one it follows the
// keyboard focus. No window or no root gives an empty context.
context_variable_map context_of(px_window_t* native, const vec2* position) {
    window_impl* w = window_of(native);
    control* root = w ? w->get_root_control() : nullptr;
    if (!root)
        return {};
    return position ? context_at_point(*root, *position) : context_of_focus_chain(*root);
}

// True for arguments such as {"index": 2}. A missing "index", or one that is not a number, gives
// false.
bool holds_index_number(const value& args) {
    if (!args.is_object())
        return false;
    const auto found = args.members().find("index");
    return found != args.members().end() && (found->second.is_integer() || found->second.is_floating());
}

// The caption with its "$" variables expanded; a caption that does not read as variables stays.
std::string expand_caption_variables(const std::string& caption, const context_variable_map& context) {
    // The arena has to outlive the return statement, which copies the expanded caption into a
    // string before the arena goes away.
    memory_arena arena(512, 4096);
    menu_item_t item;
    item.caption = caption.c_str();
    expand_menu_captions(context, item, arena);
    return item.caption;
}

} // namespace

app_menu_delegate::app_menu_delegate(fallback_command_lookup fallback, key_binding_table* key_bindings)
    : fallback_(std::move(fallback)), key_bindings_(key_bindings) {}

// user_data is read as a point only when position_given says so; otherwise it is ignored.
void app_menu_delegate::run(const char* text, px_window_t* window, void* user_data, bool position_given,
                            bool with_event) {
    const vec2* position = position_given ? static_cast<const vec2*>(user_data) : nullptr;
    run_menu_command(text, window, position, true, with_event);
}

void app_menu_delegate::query(const char* text, px_window_t* window, void* user_data, menu_item_state& state,
                              std::vector<keystroke>& keys) {
    // A context menu's entries carry the point it opened at; window menus carry none.
    describe_menu_item(text, window, static_cast<const vec2*>(user_data), state, keys);
}

void app_menu_delegate::run_menu_command(const char* text, px_window_t* window, const vec2* position,
                                         bool with_context, bool add_event) {
    if (log_commands)
        log_stream() << "command: " << text;
    std::string name;
    value args;
    if (!split_command_string_or_log(substring(text), name, args))
        return;
    // Arguments that are no object are replaced by one, so a command without arguments receives
    // {"event": {...}}. An "event" object that is already there is kept and the modifier keys are
    // written into it.
    if (add_event) {
        if (!args.is_object())
            args = value::make_object();
        value& event = args.members()["event"];
        if (!event.is_object())
            event = value::make_object();
        make_modifier_keys_value(event, px_keyboard_modifier_state());
    }
    // Without with_context the stored context stays in use, so a chained command can see the one
    // its predecessor ran with.
    if (with_context)
        context_ = context_of(window, position);
    const control_list chain = focus_chain_of(window);
    // The chain starts at the root, so walking it backwards asks the innermost focused control
    // first. The first one to return true ends the search.
    for (auto c = chain.rbegin(); c != chain.rend(); ++c) {
        if ((*c)->run_command(substring(name), args, context_))
            return;
    }
    if (!fallback_)
        return;
    // The application's command is checked for being enabled here, just before it runs.
    if (command* c = fallback_(substring(name)); c && c->is_enabled_in_context(args, context_))
        c->run(args, context_);
}

// Collects every command the name could mean, from the innermost control out to the application,
// and lets the first enabled one describe the entry. Text that cannot be split gives a hidden,
// disabled entry with the raw text as its caption.
void app_menu_delegate::describe_menu_item(const char* text, px_window_t* window, const vec2* position,
                                           menu_item_state& item, std::vector<keystroke>& keys) {
    std::string name;
    value args;
    if (!split_command_string_or_log(substring(text), name, args)) {
        item.enabled = false;
        item.visible = false;
        item.caption = text;
        return;
    }
    std::vector<command*> candidates;
    const control_list chain = focus_chain_of(window);
    for (auto c = chain.rbegin(); c != chain.rend(); ++c) {
        if (command* found = (*c)->find_command(substring(name)))
            candidates.push_back(found);
    }
    if (fallback_) {
        if (command* found = fallback_(substring(name)))
            candidates.push_back(found);
    }
    context_ = context_of(window, position);

    if (candidates.empty()) {
        item.enabled = false;
        // An entry nobody knows stays visible but disabled, unless its arguments hold a number
        // under "index": {"index": 3} without a command is hidden.
        item.visible = !holds_index_number(args);
        if (item.caption.empty()) {
            inline_buffer title;
            item.caption = write_title_case(name.c_str(), &title);
        }
        return;
    }
    command* chosen = nullptr;
    // A disabled inner command does not block an enabled outer one: if the focused control's is
    // disabled and the application's is enabled, the latter is chosen. When none is enabled, the
    // innermost still supplies caption, visibility and check mark.
    for (command* candidate : candidates) {
        if (candidate->is_enabled_in_context(args, context_)) {
            chosen = candidate;
            break;
        }
    }
    item.enabled = chosen != nullptr;
    if (!chosen)
        chosen = candidates.front();

    // A caption from the menu file wins over the command's own, and "$" variables in it are filled
    // from the context. The command is asked for a caption only when the file gave none.
    if (item.caption.find('$') != std::string::npos) {
        item.caption = expand_caption_variables(item.caption, context_);
    } else if (item.caption.empty()) {
        inline_buffer caption;
        item.caption = chosen->caption_in_context(args, context_, &caption);
    }
    item.visible = chosen->is_visible_in_context(args, context_);
    item.checked = chosen->is_checked(args);
    add_shortcut(name, args, window, keys);
}

// Looks the command up by its text form and leaves keys untouched when there is no binding to
// show.
void app_menu_delegate::add_shortcut(const std::string& name, const value& args, px_window_t* native,
                                     std::vector<keystroke>& keys) {
    window_impl* w = window_of(native);
    // The window's own table takes precedence; the delegate's table serves windows without one and
    // calls without a window.
    key_binding_table* bindings = w && w->key_bindings() ? w->key_bindings() : key_bindings_;
    if (!bindings)
        return;
    // A pointer's "event" is no part of what a key binding names.
    value lookup_args = args;
    // Works on a copy, so the caller keeps its "event". If nothing else was in the object it
    // becomes an empty value: {"event": {...}} is then looked up like a command without arguments.
    if (lookup_args.is_object()) {
        lookup_args.members().erase("event");
        if (lookup_args.members().empty())
            lookup_args = value();
    }
    std::string text;
    format_command_string(substring(name), lookup_args, text);
    const key_binding* binding = find_key_binding_for_command(*bindings, substring(text));
    if (!binding)
        return;
    // Only "panel" conditions can hold a shortcut back; other context rules are not tested here.
    // Without a window a "panel" condition counts as failed.
    for (const context_rule& rule : binding->context) {
        if (rule.key == "panel" && (!w || !query_key_binding_context(*w, rule)))
            return;
    }
    keys.assign(binding->keys, binding->keys + binding->key_count);
}

// Uses the caller's context and leaves the stored one alone. A control whose command is disabled
// is passed over and the search goes on outward, ending with the application's command or null.
command* app_menu_delegate::find_enabled_command(substring name, const value& args,
                                                 const context_variable_map& context, px_window_t* window) {
    const control_list chain = focus_chain_of(window);
    for (auto c = chain.rbegin(); c != chain.rend(); ++c) {
        command* found = (*c)->find_command(name);
        if (found && found->is_enabled_in_context(args, context))
            return found;
    }
    if (!fallback_)
        return nullptr;
    command* found = fallback_(name);
    return found && found->is_enabled_in_context(args, context) ? found : nullptr;
}
