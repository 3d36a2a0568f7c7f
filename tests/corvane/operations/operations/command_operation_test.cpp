// A command whose work the memory runs out under: it fails alone, and what it posted before (its
// start, its output) is still delivered, followed by its end.
#include "corvane/operations/operations/command_operation.h"

#include "core/concurrency/queue_runner.h"
#include "core/concurrency/work_queue.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

struct recording_events final : run_command_events {
    explicit recording_events(std::vector<std::string>& into) : events(into) {}
    void started() override { events.push_back("started"); }
    void output(const std::string& text) override { events.push_back("output: " + text); }
    void finished(const operation_result& result) override {
        events.push_back(result.success ? "finished" : "failed: " + result.message);
    }
    std::vector<std::string>& events;
};

// Posts some output, then an allocation fails.
class starved_command final : public command_operation {
public:
    explicit starved_command(std::vector<std::string>& events)
        : command_operation(std::make_unique<recording_events>(events), cancel_before_run::skips) {}
    void work(work_queue& delivery) {
        post_output(delivery, "half way");
        throw std::bad_alloc();
    }
};

TEST(command_operation, work_that_runs_out_of_memory_finishes_as_failed_after_what_it_posted) {
    work_queue delivery;
    manual_queue_runner runner{delivery};
    std::vector<std::string> events;
    run_command_operation(std::make_unique<starved_command>(events), delivery);
    runner.run_until_idle();
    EXPECT_EQ(events, (std::vector<std::string>{"started", "output: half way",
                                                std::string("failed: ") + out_of_memory_text}));
}

} // namespace
