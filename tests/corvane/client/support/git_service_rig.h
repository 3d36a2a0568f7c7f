// A repository service on the engine's source over a real repository, with the lexed diff source
// lexing plain text, driven by hand on a manual queue; the page's callbacks record what arrives.
#pragma once

#include "corvane/client/service/repository_service.h"
#include "corvane/lexed/support/lexed_dump.h"
#include "corvane/operations/source/ostrel_repository_source.h"
#include "support/delivery_pump.h"
#include "support/git_fixture.h"
#include "ui/builders/support/manual_timers.h"

#include <memory>
#include <string>
#include <vector>

// A test passes a subscription to the service, pumps until the records show what it waits for,
// then checks them. The setup and callbacks hold pointers into this object, so it must stay at one
// address.
struct git_service_rig {
    explicit git_service_rig(const test_support::git_repository& repository) {
        repository_service_setup setup;
        setup.timers = &timers.timers;
        setup.ui_queue = &timers.queue;
        setup.settings = &settings;
        setup.lexing = &lexing;
        // A null watch means no file change is reported to the service through this callback.
        setup.start_watch = [](const std::string&, bool, px_watch_callback, void*) {
            return static_cast<px_watch_t*>(nullptr);
        };
        service = std::make_unique<repository_service>(std::move(setup));
        // For a repository at /tmp/r this gives /tmp/r/.git as the git directory and /tmp/r as the
        // work tree.
        location = {repository.path() + "/.git", repository.path(), false};
    }
    // The service goes first, then the work still queued runs while the timers, settings and
    // records exist.
    ~git_service_rig() {
        service.reset();
        timers.runner.run_until_idle();
    }

    // Callbacks from every subscription made here append to the same records, so counts carry on
    // across updates.
    repository_subscription subscription(std::vector<file_diff_key> diffs) {
        repository_subscription s;
        s.location = location;
        s.file_diffs = std::move(diffs);
        s.on_snapshot = [this](ostrel::repository_snapshot snapshot, uint32_t changes) {
            snapshots.push_back(std::move(snapshot));
            changes_seen.push_back(changes);
        };
        s.on_file_diffs = [this](std::vector<file_diff_delivery>&& d) {
            // The keys are copied before the move below empties d. After deliveries of A and then
            // B, diff_keys_seen holds A and B while delivered holds just B.
            for (const file_diff_delivery& one : d)
                diff_keys_seen.push_back(one.first);
            delivered = std::move(d);
        };
        // Merges and blobs keep the latest delivery; an earlier one is overwritten.
        s.on_file_merges = [this](std::vector<file_merge_delivery>&& d) { merges = std::move(d); };
        s.on_blobs = [this](std::vector<blob_delivery>&& d) { blobs = std::move(d); };
        // The command id is dropped, so results are told apart by their order.
        s.on_command_finished = [this](uint64_t, const operation_result& r) {
            finished.push_back(r.success ? std::string() : r.message);
        };
        return s;
    }
    // The predicate can read the records below, since the callbacks fill them while the runner
    // works.
    template <class Predicate>
    bool pump(Predicate done) {
        return test_support::pump_until(timers.runner, done);
    }

    // Declared before the service, which is given pointers to it, so it is destroyed after the
    // service.
    manual_timers timers;
    git_process_settings settings;
    lexed_test::plain_environment lexing;
    repository_location location;
    std::unique_ptr<repository_service> service;
    // Grows in step with changes_seen: the same index in both belongs to one callback.
    std::vector<ostrel::repository_snapshot> snapshots;
    std::vector<uint32_t> changes_seen;
    std::vector<file_diff_delivery> delivered;
    std::vector<file_diff_key> diff_keys_seen; // of every delivery, in order
    std::vector<file_merge_delivery> merges;
    std::vector<blob_delivery> blobs;
    std::vector<std::string> finished; // each finished command's error, empty on success
};
