// The plain search of the raw argument vector, made before the command line is parsed.
#pragma once

// True when one of argv[1] .. argv[argc - 1] equals the flag byte for byte.
bool has_command_line_flag(const char* flag, int argc, const char* const* argv);
