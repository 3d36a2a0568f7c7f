// A command operation that runs no git: it does its work (or none) on the command queue and
// reports started and finished with its result, as a git command would.
#pragma once

#include "corvane/operations/operations/repository_operation.h"

#include <atomic>
#include <memory>
#include <string>

class work_queue;

class reported_command_operation : public command_repository_operation {
public:
    explicit reported_command_operation(std::unique_ptr<run_command_events> listener)
        : listener_(std::move(listener)) {}

    // An operation that fails as soon as it runs, with the text.
    static std::unique_ptr<reported_command_operation> failing(std::string text,
                                                               std::unique_ptr<run_command_events> listener);

    // On the delivery queue: drops the listener; a run that has not started sends nothing.
    void cancel() override;
    void release_listener() override;

    // On the command queue, once: frees a cancelled operation unrun; otherwise does the work and
    // posts started and then finished, which frees the operation.
    void run(work_queue& delivery);

protected:
    // The operation's own work, on the command queue; failures go into `result`.
    virtual void work(operation_result& result) { (void)result; }

private:
    std::unique_ptr<run_command_events> listener_;
    operation_result result_;
    std::atomic<bool> cancelled_{false};
};
