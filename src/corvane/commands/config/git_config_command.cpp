// The git config command.
#include "corvane/commands/config/git_config_command.h"

#include "corvane/browse/model/browse_page.h"
#include "corvane/commands/arguments/command_arguments.h"
#include "corvane/operations/commands/git_command.h"

// Sets one git config key, at once when the arguments carry a boolean "is_global", otherwise after
// a dialog has asked for the scope. Both paths end in post_set, which takes all it needs as
// parameters, so the dialog's answer can call it without the command object. The checked state
// compares the configured value with the one this command would set.
void git_config_command::post_set(const browse_page_post& post, const browse_location_state& page,
                                  const std::string& key, const std::string& text, bool global) {
    int32_t level = 0;
    std::string current;
    const bool held_here = page.repository_config &&
                           page.repository_config->get_string_copy(substring(key), &current, &level) &&
                           level == static_cast<int32_t>(ostrel::config_level::repository);
    // A repository value overrides the global one, so it is removed first; otherwise the new
    // global value would have no effect here. A key held only at another level needs no removal.
    if (global && held_here)
        post(browse_messages::run_git_command{git_command::config_unset(key, false)});
    post(browse_messages::run_git_command{git_command::config_set(key, text, global)});
}

void git_config_command::run(const value& args) {
    std::string key = plain_text(args, "key");
    std::string text = plain_text(args, "value");
    if (const value* global = find_member(args, "is_global"); global && global->is_boolean()) {
        post_set(post_, *page_, key, text, global->boolean_value());
        return;
    }
    dialog_question question{
        "You are setting \"" + key + "\" to \"" + text +
            "\".\n\nDo you want this to apply this globally, or to this repository only?",
        "Git Config Location", "Globally", "This Repository Only", nullptr};
    // The answer may come after the command set was rebuilt: it keeps its own copies.
    question.on_answer = [post = post_, page = page_, key = std::move(key),
                          text = std::move(text)](bool global) { post_set(post, *page, key, text, global); };
    post(browse_messages::show_dialog{dialog_effect{std::move(question)}});
}

bool git_config_command::is_checked(const value& args) const {
    if (!page_->location().repository_config)
        return false;
    std::string current;
    // A key that is not configured counts as checked only when the arguments mark this entry's
    // value as the default.
    if (!page_->location().repository_config->get_string_copy(substring(plain_text(args, "key")), &current))
        return read_bool(args, "is_default_value", false);
    return current == plain_text(args, "value");
}
