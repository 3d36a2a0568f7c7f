// The environment of git commands.
#include "corvane/operations/commands/command_environment.h"

#include "ostrel/content/filter.h"

// Builds the variables that keep git from stopping for a user: command_environment takes the
// editor from here and adds the others. The fallback "true" is a command that succeeds at once and
// leaves the message file as git prepared it.
std::string git_editor_value(git_command_kind kind, const git_process_settings& settings) {
    if (kind != git_command_kind::custom || settings.editor_path.empty())
        return "true";
    // git hands GIT_EDITOR to "sh -c": the path must stay one word whatever it holds.
    std::string value = ostrel::shell_quote(substring(settings.editor_path));
    // Left unquoted so that the shell splits them into separate arguments after the path.
    if (!settings.editor_wait_args.empty())
        value += " " + settings.editor_wait_args;
    return value;
}

std::vector<environment_variable> command_environment(git_command_kind kind,
                                                      const git_process_settings& settings,
                                                      const std::string& git_dir, bool explicit_git_dir) {
    std::vector<environment_variable> environment;
    environment.emplace_back("GIT_EDITOR", git_editor_value(kind, settings));
    // Unlike the editor, git runs GIT_SSH as a program without a shell, so the path goes in
    // unquoted.
    if (!settings.ssh_path.empty())
        environment.emplace_back("GIT_SSH", settings.ssh_path);
    environment.emplace_back("GIT_PAGER", "cat");
    if (explicit_git_dir)
        environment.emplace_back("GIT_DIR", git_dir);
    return environment;
}
