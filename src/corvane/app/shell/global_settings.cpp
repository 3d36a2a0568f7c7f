// The application settings that name the external tools, hide the menu bar and switch the
// diagnostic logs, read into the application at start-up and after every settings change.
#include "core/fs/path.h"
#include "corvane/app/settings/external_tools.h"
#include "corvane/app/shell/main_application.h"
#include "corvane/operations/settings/preference_defaults.h"
#include "platform/loop/frame_stats.h"
#include "platform/menu/px_menu.h"
#include "platform/window/log_flags.h"

// The leading :: reaches the free function; without it the name would find this method, which
// takes no argument.
std::string main_application::find_quillon_executable() const {
    return ::find_quillon_executable(services_.program_directory);
}

void main_application::apply_global_settings() {
    // Starting from defaults clears settings that have gone away and keeps the git_env loop below
    // from appending its variables again. The object is refilled in place because build_tab gives
    // its address to the tabs' services.
    tools_ = git_process_settings{};
    const settings* s = services_.settings.get();
    if (!s)
        return;
    s->get_string(prefs::git_binary.key, tools_.git_binary);
    s->get_string(prefs::ssh_path.key, tools_.ssh_path);
    s->get_string(prefs::editor_path.key, tools_.editor_path);
    // This field falls back to the Quillon found, while editor_executable below stays empty when
    // nothing is configured; the editor commands rely on that difference.
    if (tools_.editor_path.empty())
        tools_.editor_path = find_quillon_executable();
    s->get_string(prefs::editor_wait_args.key, tools_.editor_wait_args);
    const value* environment = nullptr;
    // A "git_env" that is not an object is ignored, and so is a variable whose value is not a
    // string; the others still apply.
    if (s->find("git_env", environment) && environment->is_object()) {
        for (const auto& [name, variable] : environment->members()) {
            if (variable.is_string())
                tools_.git_env.emplace_back(name, variable.string_value());
        }
    }
    std::string editor;
    if (s->get_string(prefs::editor_path.key, editor) && !editor.empty())
        tools_.editor_executable = from_native_path(substring(editor));
    s->get_string(prefs::editor_argument_format.key, tools_.editor_argument_format);

    bool hide_menu = prefs::hide_menu.default_value;
    s->get_bool(prefs::hide_menu.key, hide_menu);
    // Open tabs get the new settings as a message; post_settings passes over those not on a browse
    // page.
    for (window* w : windows_) {
        if (root_control* root = root_control_of(w)) {
            for (const SP<repo_client_control>& tab : root->tabs())
                post_settings(*tab);
        }
        if (w->native_window())
            px_set_menu_bar_hidden(w->native_window(), hide_menu);
    }

    // A switch whose setting went away stays as it was until the next start.
    bool on = false;
    if (s->get_bool("log_input", on))
        log_input = on;
    if (s->get_bool("log_fps", on))
        set_log_fps(on);
    if (s->get_bool("log_commands", on))
        log_commands = on;
    if (s->get_bool("log_control_tree", on))
        log_control_tree = on;
}
