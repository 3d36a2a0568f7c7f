// Runs a program for a test (git, repo_probe, iconv ...) and captures what it prints.
#pragma once

#include <string>
#include <vector>

namespace test_support {

struct command_output {
    int exit_code = -1;
    std::string out;
    std::string err;
};

// Runs argv[0] (looked up on PATH) with the given arguments in `directory` (empty: the current
// one), feeding `input` on standard input. Extra environment entries are "NAME=value".
command_output run_command(const std::vector<std::string>& argv, const std::string& directory = "",
                           const std::string& input = "", const std::vector<std::string>& environment = {});

// git with a fixed, isolated environment: no system or global config, fixed author and committer
// names and dates, so that ids are the same on every machine.
command_output git(const std::string& directory, const std::vector<std::string>& arguments,
                   const std::string& input = "");

// The "NAME=value" entries git() adds to the environment.
const std::vector<std::string>& git_environment();

// Like git(), but a non-zero exit aborts the test program with git's message.
std::string git_ok(const std::string& directory, const std::vector<std::string>& arguments,
                   const std::string& input = "");

// build/bin/<name>
std::string test_binary(const std::string& name);

} // namespace test_support
