// Registry of repo_probe's subcommands: each lives in its own file and registers itself here.
#pragma once

namespace repo_probe {

// Runs one subcommand; argv[0] is the subcommand's name. Returns the process exit status:
// 0 done, 1 error (message on standard error), 2 repository not found or unreadable.
using command_function = int (*)(int argc, char** argv);

struct command_registrar {
    command_registrar(const char* name, command_function function);
};

} // namespace repo_probe

// Defines and registers a subcommand: REPO_PROBE_COMMAND("rev-parse", rev_parse) { ... }
#define REPO_PROBE_COMMAND(name, identifier)                                                                 \
    static int identifier(int argc, char** argv);                                                            \
    static ::repo_probe::command_registrar identifier##_registrar(name, identifier);                         \
    static int identifier(int argc, char** argv)
