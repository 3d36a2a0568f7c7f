// A command operation that runs no git: it does its work (or none) on the command queue and
// reports started and finished with its result, as a git command would.
#pragma once

#include "corvane/operations/operations/command_operation.h"

#include <memory>
#include <string>

class work_queue;

// A cancel before its turn skips it.
class reported_command_operation : public command_operation {
public:
    explicit reported_command_operation(std::unique_ptr<run_command_events> listener)
        : command_operation(std::move(listener), cancel_before_run::skips) {}

    // An operation that fails as soon as it runs, with the text.
    static std::unique_ptr<reported_command_operation> failing(std::string text,
                                                               std::unique_ptr<run_command_events> listener);

    // The frame's work (see run_command_operation); failures go into result_.
    virtual void work(work_queue& delivery) { (void)delivery; }
};
