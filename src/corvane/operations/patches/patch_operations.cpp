// The frame the apply operations share, and the create-patch operation.
#include "corvane/operations/patches/patch_operations.h"

#include "core/concurrency/work_queue.h"
#include "core/fs/file.h"
#include "corvane/operations/git/git_run.h"
#include "corvane/operations/patches/temporary_patch.h"

// Carries a prepared change through git and reports how it went. For the apply operations, work
// asks the class's prepare for a plan, lets apply hand the patch to git when there is one, then
// calls after and posts the output if it has text. All these steps share result_, where failures
// are recorded. The create-patch operation instead runs git diff and saves what it prints. Both
// kinds are constructed to run even when cancelled before their turn.
patch_operation::patch_operation(const git_process_settings& settings,
                                 std::unique_ptr<run_command_events> listener)
    : command_operation(std::move(listener), cancel_before_run::runs), settings_(settings) {}

void patch_operation::work(work_queue& delivery, const patch_repository& repository) {
    patch_plan plan;
    const prepared step = prepare(repository, plan, result_);
    if (step == prepared::stop)
        return;
    std::string output;
    if (step == prepared::apply)
        apply(repository, plan, output);
    // Also called after a failed apply or direct write, so an override must look at the result
    // before it acts on success.
    after(repository, result_, output);
    if (!output.empty())
        post_output(delivery, std::move(output));
}

void patch_operation::apply(const patch_repository& repository, const patch_plan& plan, std::string& output) {
    // Refused before a temporary file is made or git is started.
    if (plan.patch.empty()) {
        result_.set_error("Failed to apply patch: no modified lines selected");
        return;
    }
    temporary_patch file;
    if (!file.write(repository.git_dir, plan.patch)) {
        result_.set_error("Failed to apply patch: Cannot write to disk");
        return;
    }
    git_run run;
    run.arguments = {"git", "apply"};
    if (plan.cached)
        run.arguments.emplace_back("--cached");
    // Keeps git from warning about trailing blanks in the patch; such warnings would become output
    // and displace the success text.
    run.arguments.emplace_back("--whitespace=nowarn");
    run.arguments.push_back(file.path()); // POSIX paths are what git reads here
    std::vector<environment_variable> own;
    if (repository.explicit_git_dir)
        own.emplace_back("GIT_DIR", repository.git_dir);
    run.environment = with_user_environment(own, settings_.git_env);
    run.working_directory = repository.work_tree;
    run.settings = &settings_;
    git_run_result outcome = run_git(run);
    // Only now, since git reads the patch from this path while it runs.
    file.remove();
    if (!outcome.failure.empty())
        result_.set_error(outcome.failure);
    // Added on failure too, so the listener also gets what git printed.
    output += outcome.output;
}

create_patch_operation::create_patch_operation(std::string output_path, std::string path,
                                               const ostrel::object_id& to_commit,
                                               const ostrel::object_id& from_commit, bool cached,
                                               const git_process_settings& settings,
                                               std::unique_ptr<run_command_events> listener)
    : command_operation(std::move(listener), cancel_before_run::runs), output_path_(std::move(output_path)),
      path_(std::move(path)), to_commit_(to_commit), from_commit_(from_commit), cached_(cached),
      settings_(settings) {}

std::vector<std::string> create_patch_operation::diff_arguments() const {
    std::vector<std::string> arguments = {"diff"};
    if (cached_)
        arguments.emplace_back("--cached");
    // Equal ids would compare a commit with itself, so they fall through to the parent comparison.
    // From A to B gives "diff A B"; B alone, or B twice, gives "diff B~ B".
    if (!ostrel::object_id_is_zero(from_commit_) && !(from_commit_ == to_commit_)) {
        arguments.push_back(ostrel::to_hex(from_commit_));
        arguments.push_back(ostrel::to_hex(to_commit_));
    } else if (!ostrel::object_id_is_zero(to_commit_)) {
        arguments.push_back(ostrel::to_hex(to_commit_) + "~");
        arguments.push_back(ostrel::to_hex(to_commit_));
    }
    if (!path_.empty()) {
        // After the dashes git reads a path even if it looks like an option or a revision.
        arguments.emplace_back("--");
        arguments.push_back(path_);
    }
    return arguments;
}

void create_patch_operation::work(work_queue&, const std::string& work_tree) {
    git_run run;
    run.arguments = {"git"};
    for (std::string& argument : diff_arguments())
        run.arguments.push_back(std::move(argument));
    run.environment = with_user_environment({}, settings_.git_env);
    run.working_directory = work_tree;
    run.settings = &settings_;
    // git's warnings go to standard error; mixed into the file they would break the patch.
    run.standard_output_only = true;
    const git_run_result outcome = run_git(run);
    if (!outcome.failure.empty())
        result_.set_error(outcome.failure);
    // An empty diff is written like any other, whereas apply treats an empty patch as an error.
    if (!write_file(output_path_.c_str(), outcome.output.data(), outcome.output.size(), 0))
        result_.set_error("Failed to create patch: Cannot write to disk");
}
