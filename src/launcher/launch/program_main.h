// The console launcher: forwards its command line to the running instance, starting the program
// beside it when none runs, and exits with the instance's answer.
#pragma once

#include "corvane/app_core/command_line/command_line.h"

#include <string>
#include <vector>

// The arguments a started instance gets when the launcher waits for it: argv0, "--safe-mode",
// "-b" as set, and "--waitforipc".
std::vector<std::string> detached_start_arguments(const command_line& line);

// The whole launcher; the result is the process exit code.
int program_main(int argc, char** argv);
