// A repository source over a repository made by git, with its delivery queue drained by hand.
#pragma once

#include "core/concurrency/queue_runner.h"
#include "core/concurrency/work_queue.h"
#include "corvane/operations/source/ostrel_repository_source.h"
#include "ostrel/repository/repository.h"
#include "support/delivery_pump.h"
#include "support/git_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace test_support {

// Connects a repository made by git to a source whose deliveries run when the test pumps the
// runner. The harness owns the settings, the delivery queue, the runner and the source, and its
// rescan turns an asynchronous request into a plain return value. The two event listeners serve
// commands: one writes what it hears to a shared log, the other counts ends in an atomic. The
// location built here assumes an ordinary work tree with its git directory directly inside.
inline ostrel::repository_location location_of(const git_repository& repository) {
    ostrel::repository_location location;
    location.git_dir = repository.path() + "/.git";
    location.work_tree = repository.path();
    return location;
}

// rev-parse ends its output with a newline; taking 40 characters drops it and leaves the full
// hexadecimal name that the end pointer relies on.
inline ostrel::object_id id_of(const git_repository& repository, const std::string& revision) {
    const std::string hex = repository.git({"rev-parse", revision}).substr(0, 40);
    return ostrel::object_id_from_hex(hex.data(), hex.data() + 40);
}

class source_harness {
public:
    explicit source_harness(const git_repository& repository, tick_clock& clock = system_tick_clock())
        : source_harness(location_of(repository), clock) {}
    explicit source_harness(const ostrel::repository_location& location,
                            tick_clock& clock = system_tick_clock())
        : delivery(clock), runner(delivery) {
        // The source receives the addresses of settings and delivery, so both are declared before
        // it and outlive it.
        auto created = create_repository_source(location, &settings, &delivery);
        EXPECT_TRUE(created.ok()) << (created.ok() ? "" : created.error().message);
        if (created.ok())
            source = created.release_value();
    }
    // The source goes first, so that whatever its end still posts is in the queue when it is
    // drained. Callbacks may therefore run here, and what they capture must still exist.
    ~source_harness() {
        source.reset();
        runner.run_until_idle();
    }

    // Rescans the git directory and the work tree and waits for the delivery.
    ostrel::repository_snapshot rescan(uint32_t flags = 3) {
        // The callback writes to these locals by reference, which works because the pump runs it
        // before this method returns.
        bool delivered = false;
        ostrel::repository_snapshot taken;
        source->rescan(flags, [&](const operation_result& result, ostrel::repository_snapshot&& snapshot) {
            EXPECT_TRUE(result.success) << result.message;
            taken = std::move(snapshot);
            delivered = true;
        });
        EXPECT_TRUE(pump_until(runner, [&] { return delivered; }));
        return taken;
    }

    git_process_settings settings;
    work_queue delivery;
    manual_queue_runner runner;
    std::unique_ptr<ostrel_repository_source> source;
};

// What a command's listener heard, on the delivery queue: started and finished in order, the
// last output and the result.
struct command_log {
    std::vector<std::string> events;
    std::string output;
    bool finished = false;
    operation_result result;
};

// The log is shared because the command owns this listener, while the test reads the log after the
// command and its listener may be gone.
struct logging_events final : run_command_events {
    explicit logging_events(std::shared_ptr<command_log> into) : log(std::move(into)) {}
    void started() override { log->events.push_back("started"); }
    // Overwrites instead of appending, so only the latest text remains.
    void output(const std::string& text) override { log->output = text; }
    void message(const std::string& text) override { log->events.push_back("message: " + text); }
    void finished(const operation_result& result) override {
        log->events.push_back("finished");
        log->result = result;
        log->finished = true;
    }
    std::shared_ptr<command_log> log;
};

// Counts finished commands from the source's threads; every one must have succeeded.
struct counting_events : run_command_events {
    explicit counting_events(std::atomic<int>& count) : finished_count(count) {}
    void started() override {}
    void output(const std::string&) override {}
    void finished(const operation_result& result) override {
        EXPECT_TRUE(result.success) << result.message;
        // A failed command is counted too, so a test waiting for the count reports the failure
        // instead of waiting on.
        ++finished_count;
    }
    std::atomic<int>& finished_count;
};

} // namespace test_support
