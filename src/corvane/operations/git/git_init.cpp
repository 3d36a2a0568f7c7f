// Repository creation.
#include "corvane/operations/git/git_init.h"

#include "corvane/operations/git/git_run.h"

operation_result run_git_init(const git_process_settings& settings, const std::string& directory) {
    operation_result result;
    git_run run;
    // The format is spelled out so that the user's git configuration or environment cannot make
    // the new repository use SHA-256 object ids instead.
    run.arguments = {"git", "init", "--object-format=sha1"};
    run.working_directory = directory;
    run.settings = &settings;
    const git_run_result outcome = run_git(run);
    if (!outcome.failure.empty())
        result.set_error(outcome.failure);
    return result;
}
