// The command operation that runs one git argument list, splitting long path lists over several
// processes so that no command line grows past what the platform's shells accept.
#pragma once

#include "corvane/operations/git/git_process_settings.h"
#include "corvane/operations/operations/command_operation.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class work_queue;

// A cancel before its turn skips it; one during the run ends the running git.
class exec_operation final : public command_operation {
public:
    // arguments[0] is "git".
    exec_operation(std::vector<std::string> arguments, std::vector<environment_variable> environment,
                   const git_process_settings& settings, std::unique_ptr<run_command_events> listener);

    // On the command queue, before run: arguments that only the repository's state at that point
    // decides.
    void append_arguments(const std::vector<std::string>& more) {
        arguments_.insert(arguments_.end(), more.begin(), more.end());
    }

    // Before run: the list runs as one process however long it is, for lists whose words after
    // "--" are not independent paths.
    void keep_whole() { keep_whole_ = true; }

    // Before run: arguments[index] is "-m" followed by a message of any size, which git reads
    // from a file instead (see git_run::message_option).
    void pass_message_by_file(size_t index) { message_option_ = index; }
    // Before run: the folder that file is written in (see git_run::message_folder).
    void keep_message_in(std::string folder) { message_folder_ = std::move(folder); }

    // The frame's work (see run_command_operation): git in the work tree, with the output posted
    // after every read.
    void work(work_queue& delivery, const std::string& work_tree);

private:
    // One process over arguments; output_prefix holds the output of earlier batches (or null).
    void exec(const std::string& work_tree, work_queue& delivery, const std::vector<std::string>& arguments,
              std::string* accumulated);

    std::vector<std::string> arguments_;
    std::vector<environment_variable> environment_;
    git_process_settings settings_;
    bool keep_whole_ = false;
    size_t message_option_ = 0;
    std::string message_folder_;
};

// The batches a path list is split into: each holds the arguments up to and including "--" and
// as many paths as fit the command-line budget (always at least one). Without "--", or with
// "--" last, the list runs whole.
std::vector<std::vector<std::string>> split_into_batches(const std::vector<std::string>& arguments,
                                                         const std::string& git_binary_setting);
