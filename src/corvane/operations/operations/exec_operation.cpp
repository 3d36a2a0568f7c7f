// Running a command's git argument list in batches.
#include "corvane/operations/operations/exec_operation.h"

#include "core/concurrency/work_queue.h"
#include "corvane/operations/git/git_run.h"

#include <algorithm>

// Runs a git argument list as one process, or as several in turn when the paths after "--" exceed
// a length budget. The work step picks the batches and hands each to exec, which sets up the run,
// posts its output to the listener and records a failure in the shared result. That result decides
// whether the next batch starts. Changes to the arguments or run options must come before the work
// begins.
exec_operation::exec_operation(std::vector<std::string> arguments,
                               std::vector<environment_variable> environment,
                               const git_process_settings& settings,
                               std::unique_ptr<run_command_events> listener)
    : command_operation(std::move(listener), cancel_before_run::skips), arguments_(std::move(arguments)),
      environment_(std::move(environment)), settings_(settings) {}

std::vector<std::vector<std::string>> split_into_batches(const std::vector<std::string>& arguments,
                                                         const std::string& git_binary_setting) {
    const auto separator = std::find(arguments.begin(), arguments.end(), "--");
    if (separator == arguments.end() || separator + 1 == arguments.end())
        return {arguments};
    const size_t prefix_end = static_cast<size_t>(separator - arguments.begin()) + 1;
    // The budget of the command line the original platform allowed, halved for its UTF-16 and
    // less a margin; the prefix arguments count against it.
    const int64_t program_length = std::max<int64_t>(static_cast<int64_t>(git_binary_setting.size()), 40);
    // With a git setting of at most 40 bytes this is 8151 / 2 - 100 = 3975. The prefix "git add
    // --" then takes 6 + 6, as "--" itself is not charged, leaving 3963: room for 39 paths of 97
    // bytes at 100 each.
    int64_t budget = (8191 - program_length) / 2 - 100;
    for (size_t i = 0; i + 1 < prefix_end; ++i)
        budget -= static_cast<int64_t>(arguments[i].size()) + 3;
    // A prefix longer than the budget would leave no room for any path; each path then runs alone
    // instead of the whole list going into one unbounded command line.
    const uint64_t room = budget > 0 ? static_cast<uint64_t>(budget) : 0;

    std::vector<std::vector<std::string>> batches;
    size_t next = prefix_end;
    while (next < arguments.size()) {
        std::vector<std::string> batch(arguments.begin(),
                                       arguments.begin() + static_cast<ptrdiff_t>(prefix_end));
        // The first path goes in unchecked, so each round advances even when room is 0 or the path
        // alone is too long.
        uint64_t used = arguments[next].size() + 3;
        batch.push_back(arguments[next++]);
        while (next < arguments.size() && used + arguments[next].size() + 3 <= room) {
            used += arguments[next].size() + 3;
            batch.push_back(arguments[next++]);
        }
        batches.push_back(std::move(batch));
    }
    return batches;
}

void exec_operation::work(work_queue& delivery, const std::string& work_tree) {
    const std::vector<std::vector<std::string>> batches =
        keep_whole_ ? std::vector<std::vector<std::string>>{arguments_}
                    : split_into_batches(arguments_, settings_.git_binary);
    if (batches.size() == 1) {
        exec(work_tree, delivery, batches.front(), nullptr);
    } else {
        // Carries the output of finished batches into the next run, since the listener expects all
        // output so far rather than one batch's share.
        std::string accumulated;
        for (const std::vector<std::string>& batch : batches) {
            exec(work_tree, delivery, batch, &accumulated);
            // A failed batch ends the command; what earlier batches did stays done.
            if (!result_.success)
                break;
        }
    }
}

void exec_operation::exec(const std::string& work_tree, work_queue& delivery,
                          const std::vector<std::string>& arguments, std::string* accumulated) {
    git_run run;
    run.arguments = arguments;
    run.environment = with_user_environment(environment_, settings_.git_env);
    run.working_directory = work_tree;
    run.settings = &settings_;
    run.cancelled = [this] { return cancelled(); };
    run.output_prefix = accumulated;
    // Each batch repeats the prefix at the same positions, so an index before "--" still names the
    // same argument.
    run.message_option = message_option_;
    run.message_folder = message_folder_;
    run.on_output = [this, &delivery](const std::string& output) { post_output(delivery, output); };
    git_run_result outcome = run_git(run);
    if (!outcome.failure.empty())
        result_.set_error(outcome.failure);
    // Appended only after the run, which uses this same string as its prefix.
    if (accumulated)
        *accumulated += outcome.output;
}
