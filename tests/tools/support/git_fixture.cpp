// Git repositories for tests and the probe's runner.
#include "support/git_fixture.h"

namespace test_support {

// The caller's entries are appended after git_environment()'s. run_command keeps the last entry of
// a name, so this order is what lets them win.
command_output git_with_environment(const std::string& directory, const std::vector<std::string>& arguments,
                                    const std::vector<std::string>& environment, const std::string& input) {
    std::vector<std::string> argv = {"git", "-c", "init.defaultBranch=main", "-c",
                                     "protocol.file.allow=always",
                                     // no housekeeping processes after each commit, fetch or push
                                     "-c", "maintenance.auto=false", "-c", "receive.autogc=false"};
    // The -c settings have to stand before the subcommand, so the caller's arguments follow them.
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> merged = git_environment();
    merged.insert(merged.end(), environment.begin(), environment.end());
    return run_command(argv, directory, input, merged);
}

command_output repo_probe(const std::vector<std::string>& arguments,
                          const std::vector<std::string>& environment, const std::string& input) {
    std::vector<std::string> argv = {test_binary("repo_probe")};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> merged = git_environment();
    merged.insert(merged.end(), environment.begin(), environment.end());
    // The empty directory leaves the probe in the test program's current folder, and relative
    // paths in the arguments resolve against that.
    return run_command(argv, "", input, merged);
}

// path_ is built from folder_, which the class declares first and so constructs first. git init
// runs in the outer folder because the repository folder does not exist until git creates it.
git_repository::git_repository(const std::vector<std::string>& init_arguments) : path_(folder_ / "repo") {
    std::vector<std::string> arguments = {"init", "-q"};
    arguments.insert(arguments.end(), init_arguments.begin(), init_arguments.end());
    arguments.push_back(path_);
    git_ok(folder_.path(), arguments);
}

std::string git_repository::git(const std::vector<std::string>& arguments, const std::string& input) const {
    return git_ok(path_, arguments, input);
}

// Missing parent folders are created and an existing file is replaced.
void git_repository::write(const std::string& relative, const std::string& content) const {
    write_file(path_ + "/" + relative, content);
}

void git_repository::commit_all(const std::string& message) const {
    // -A stages deletions as well as new and changed files; --allow-empty lets the commit succeed
    // when nothing changed.
    git({"add", "-A"});
    git({"commit", "-q", "--allow-empty", "-m", message});
}

} // namespace test_support
