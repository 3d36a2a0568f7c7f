// Changing the mode of a file as it is in the work tree: setting or clearing its execute bits.
#pragma once

#include "corvane/operations/commands/git_command_payloads.h"
#include "corvane/operations/operations/reported_command_operation.h"

#include <cstdint>
#include <string>

class update_file_mode_operation final : public reported_command_operation {
public:
    // A symbolic link is refused (a file's mode cannot make it one); any mode but executable
    // gives a plain file. full_path is the work tree, "/" and the file's path.
    update_file_mode_operation(file_mode_change mode, std::string full_path,
                               std::unique_ptr<run_command_events> listener)
        : reported_command_operation(std::move(listener)), mode_(mode), full_path_(std::move(full_path)) {}

    void work(work_queue& delivery) override;

private:
    file_mode_change mode_;
    std::string full_path_;
};

// The execute bits a file gets: one wherever it can be read, as git checks out an executable
// file; none for a plain file.
uint32_t file_mode_with_execute(uint32_t permissions, bool executable);
