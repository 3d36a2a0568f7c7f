// Where the user's and the machine's git config files are, as git itself looks for them.
#pragma once

#include "core/text/substring.h"
#include "ostrel/config/config.h"

#include <string>
#include <vector>

namespace ostrel {

// The system, XDG and global files in load order (later files win). The git executable's path
// is accepted for callers that know it; git on this platform finds its files by environment.
std::vector<config_file> system_config_paths(substring git_executable);

// An environment variable as an internal path ('~' expanded); empty when unset.
std::string read_env_path(const char* name);

// $XDG_CONFIG_HOME/git, else $HOME/.config/git, else empty; taken from the environment as is.
std::string xdg_config_dir();

} // namespace ostrel
