// Runs "git clone" for a tab's clone page on a worker thread, streams git's output back to the
// page and reports the outcome, all on the tab's main work queue.
#pragma once

#include "corvane/operations/git/git_process_settings.h"
#include "corvane/operations/operations/operation_result.h"

#include <functional>
#include <memory>
#include <string>

class work_queue;

// std::functions: the output and the result go to lambdas that post messages to the page.
struct clone_effect {
    enum action : int { begin = 0, cancel = 1 };

    action kind = begin;   // any other value does nothing
    std::string url;       // passed to git as the user gave it
    std::string directory; // the target folder
    // With all output so far, git's carriage returns included.
    std::function<void(const std::string& output)> on_output;
    // Once per clone; never once the service is gone.
    std::function<void(const operation_result& result)> on_result;
};

// One per tab; every member runs on the thread of the main work queue.
class clone_service {
public:
    clone_service(work_queue& main_queue, const git_process_settings* settings);
    // Cancels a running clone and waits for its worker; no on_result follows.
    ~clone_service();
    clone_service(const clone_service&) = delete;
    clone_service& operator=(const clone_service&) = delete;

    // Begin starts a clone unless one runs (then the request is logged and ignored); cancel asks
    // the running clone to stop, which it does within about 100 ms with "Clone Cancelled".
    void apply(const clone_effect& effect);

    bool cloning() const;

    struct shared_state;

private:
    void begin_clone(const clone_effect& effect);

    work_queue& main_queue_;
    const git_process_settings* settings_;
    std::shared_ptr<shared_state> state_;
};
