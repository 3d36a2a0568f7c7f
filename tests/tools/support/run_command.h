// Runs a program for a test (git, repo_probe, iconv ...) and captures what it prints.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace test_support {

struct command_output {
    int exit_code = -1;
    std::string out;
    std::string err;
};

// How long run_command lets a program run before it kills it: far beyond any command a test runs,
// well inside the test runner's own limit, so a program that hangs fails its test quickly.
inline constexpr int command_limit_ms = 60000;

// Runs argv[0] (looked up on PATH) with the given arguments in `directory` (empty: the current
// one), feeding `input` on standard input. Extra environment entries are "NAME=value". A program
// still running after limit_ms is killed; its exit code is then -1 and `err` says so.
command_output run_command(const std::vector<std::string>& argv, const std::string& directory = "",
                           const std::string& input = "", const std::vector<std::string>& environment = {},
                           int limit_ms = command_limit_ms);

// git with a fixed, isolated environment: no system or global config, fixed author and committer
// names and dates, so that ids are the same on every machine.
command_output git(const std::string& directory, const std::vector<std::string>& arguments,
                   const std::string& input = "");

// The "NAME=value" entries git() adds to the environment.
const std::vector<std::string>& git_environment();

// Like git(), but a non-zero exit aborts the test program with git's message.
std::string git_ok(const std::string& directory, const std::vector<std::string>& arguments,
                   const std::string& input = "");

// Waits for a child process to end, at most limit_ms; a child still running then is killed with
// SIGKILL and reaped. True when it ended by itself; `status` is the wait status either way.
bool wait_for_child(pid_t child, int& status, int limit_ms = 10000);

// build/bin/<name>
std::string test_binary(const std::string& name);

} // namespace test_support
