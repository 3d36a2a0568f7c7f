// Repositories made with git in temporary folders, and repo_probe run in git's environment, so
// that a test can compare what the engine reads with what git prints.
#pragma once

#include "support/run_command.h"
#include "support/temp_dir.h"

#include <string>
#include <vector>

namespace test_support {

// git() with extra "NAME=value" environment entries, which win over git()'s own.
command_output git_with_environment(const std::string& directory, const std::vector<std::string>& arguments,
                                    const std::vector<std::string>& environment,
                                    const std::string& input = "");

// build/bin/repo_probe with the arguments and standard input, in git()'s environment plus the
// extra entries.
command_output repo_probe(const std::vector<std::string>& arguments,
                          const std::vector<std::string>& environment = {}, const std::string& input = "");

// A repository made by `git init` (with extra init arguments such as "--bare") in its own
// temporary folder, removed when the object goes.
class git_repository {
public:
    explicit git_repository(const std::vector<std::string>& init_arguments = {});

    // The work tree, or the git directory of a bare repository.
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }
    // The temporary folder that holds the repository (for sibling worktrees and files).
    const temp_dir& folder() const { return folder_; }

    // Runs git in the repository; aborts the test program when git fails.
    std::string git(const std::vector<std::string>& arguments, const std::string& input = "") const;
    void write(const std::string& relative, const std::string& content) const;
    // Stages everything and commits it.
    void commit_all(const std::string& message) const;

private:
    temp_dir folder_;
    std::string path_;
};

} // namespace test_support
