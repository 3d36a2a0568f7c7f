// Repository creation.
#include "corvane/operations/operations/git_init.h"

#include "core/fs/file.h"
#include "corvane/operations/git/git_run.h"

operation_result run_git_init(const git_process_settings& settings, const std::string& directory) {
    operation_result result;
    // As "git init DIR" does, a folder that does not exist yet is made, with the folders above it.
    if (!is_directory(directory.c_str()) && !create_directories(directory)) {
        result.set_error("Unable to create the folder " + directory);
        return result;
    }
    git_run run;
    run.arguments = {"git", "init", "--object-format=sha1"};
    run.working_directory = directory;
    run.settings = &settings;
    const git_run_result outcome = run_git(run);
    if (!outcome.failure.empty())
        result.set_error(outcome.failure);
    return result;
}
