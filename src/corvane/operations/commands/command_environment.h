// The variables every git command gets before those of its kind.
#pragma once

#include "corvane/operations/commands/git_command_kind.h"
#include "corvane/operations/git/git_process_settings.h"

#include <string>
#include <vector>

// GIT_EDITOR: for a user-defined command with an editor configured, the editor's path quoted for
// the shell git runs it with, then editor_wait_args (shell text, as the user wrote it); else
// "true", so that no command waits for an editor nobody sees.
std::string git_editor_value(git_command_kind kind, const git_process_settings& settings);

// GIT_EDITOR, GIT_SSH (when set), GIT_PAGER=cat and GIT_DIR when the git directory was named
// explicitly, in that order.
std::vector<environment_variable> command_environment(git_command_kind kind,
                                                      const git_process_settings& settings,
                                                      const std::string& git_dir, bool explicit_git_dir);
