// A repository service over the fake source and provider, on a manual queue and clock, with a
// page's callbacks that record every delivery.
#pragma once

#include "corvane/client/support/fake_repository_source.h"
#include "corvane/operations/support/git_command_of_kind.h"
#include "ostrel/repository/repository_snapshot.h"
#include "ui/builders/support/manual_timers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Sets the first and last of the 20 bytes: 1 gives 1 and 2, and 255 gives 255 and 0. The two bytes
// differ, so the id is never all zero. Numbers 256 apart give the same id, so keep them within one
// byte's range.
inline ostrel::object_id numbered_id(int n) {
    ostrel::object_id id;
    id.bytes[0] = static_cast<uint8_t>(n);
    id.bytes[19] = static_cast<uint8_t>(n + 1);
    return id;
}

// Keeps order and repeats: {2, 2} gives two equal ids.
inline std::vector<ostrel::object_id> numbered_ids(const std::vector<int>& numbers) {
    std::vector<ostrel::object_id> ids;
    for (int n : numbers)
        ids.push_back(numbered_id(n));
    return ids;
}

// What the page was handed, call by call.
struct page_record {
    // One outer entry per callback, so its size counts deliveries and the inner size counts what
    // came in each.
    std::vector<std::vector<ostrel::object_id>> commits;           // ids of each commit delivery
    std::vector<std::vector<commit_read_failure>> commit_failures; // beside each commit delivery
    std::vector<std::vector<signature_delivery>> signatures;
    std::vector<std::vector<tree_diff_delivery>> tree_diffs;
    std::vector<std::vector<file_diff_delivery>> file_diffs;
    std::vector<std::vector<blame_delivery>> blames;
    std::vector<std::vector<tree_delivery>> trees;
    std::vector<ostrel::repository_snapshot> snapshots;
    // The same index in snapshots belongs to the same callback.
    std::vector<uint32_t> snapshot_changes;
    std::vector<std::string> events; // commands and errors, in order
    std::vector<std::string> templates;
};

// A test opens the repository, updates the service with a subscription, answers through source()
// or diffs(), calls run() and then checks page.
class service_rig {
public:
    // The world takes references to the queue and timers, so timers must be declared before it.
    service_rig() : world(timers.queue, timers.timers) {
        service = std::make_unique<repository_service>(world.setup());
    }
    // The service is destroyed first, then leftover tasks run while the rig's other members still
    // exist.
    ~service_rig() {
        service.reset();
        timers.runner.run_until_idle();
    }

    // A subscription of the repository with every callback recording into page.
    repository_subscription subscription(std::vector<int> commits = {}) {
        repository_subscription s;
        // Read when the subscription is made, so changing page_number beforehand speaks for
        // another page.
        s.page_number = page_number;
        s.location = {"/repo/.git", "/repo", false};
        s.commits = numbered_ids(commits);
        // Handles are reduced to ids, so the record does not keep commits alive. Both lists grow
        // on every call: a delivery with failures alone adds an empty id list.
        s.on_commits = [this](std::vector<commit_handle>&& handles,
                              std::vector<commit_read_failure>&& failed) {
            std::vector<ostrel::object_id> ids;
            for (const commit_handle& h : handles)
                ids.push_back(h->id);
            page.commits.push_back(std::move(ids));
            page.commit_failures.push_back(std::move(failed));
        };
        s.on_signatures = [this](std::vector<signature_delivery>&& d) {
            page.signatures.push_back(std::move(d));
        };
        s.on_tree_diffs = [this](std::vector<tree_diff_delivery>&& d) {
            page.tree_diffs.push_back(std::move(d));
        };
        s.on_file_diffs = [this](std::vector<file_diff_delivery>&& d) {
            page.file_diffs.push_back(std::move(d));
        };
        s.on_blames = [this](std::vector<blame_delivery>&& d) { page.blames.push_back(std::move(d)); };
        s.on_trees = [this](std::vector<tree_delivery>&& d) { page.trees.push_back(std::move(d)); };
        s.on_snapshot = [this](ostrel::repository_snapshot snapshot, uint32_t changes) {
            page.snapshots.push_back(std::move(snapshot));
            page.snapshot_changes.push_back(changes);
        };
        s.on_command_started = [this](uint64_t id, const git_command&) {
            page.events.push_back("started " + std::to_string(id));
        };
        s.on_command_output = [this](uint64_t id, const std::string& text) {
            page.events.push_back("output " + std::to_string(id) + " " + text);
        };
        // Gives "finished 3" on success and "finished 3 git failed" when the fake command fails.
        s.on_command_finished = [this](uint64_t id, const operation_result& r) {
            page.events.push_back("finished " + std::to_string(id) + (r.success ? "" : " " + r.message));
        };
        s.on_rescan_error = [this](const std::string& text) { page.events.push_back("error " + text); };
        s.on_commit_template = [this](const std::string& text) { page.templates.push_back(text); };
        return s;
    }

    // Opens the repository and applies its first two rescans with the given snapshot.
    void open(const ostrel::repository_snapshot& first = {}) {
        // The source pointer is null until this update opens the repository, so it has to come
        // before any answer. The first rescan must also be requested during the update, since
        // nothing runs in between.
        service->update(subscription());
        source().answer_rescan(0, first);
        run();
        // The second rescan exists just after the first answer has been delivered, hence the run
        // above. If it was not requested, the index lookup throws.
        source().answer_rescan(1, first);
        run();
    }

    // Answers are posted and not called, so nothing reaches page until this runs.
    void run() { timers.runner.run_until_idle(); }
    // Dereferences the world's pointer, so call it after the service has opened a repository;
    // diffs() likewise needs a provider to have been made.
    fake_repository_source& source() { return *world.source; }
    fake_diff_provider& diffs() { return *world.diffs; }

    manual_timers timers;
    fake_service_world world;
    // Declared after timers and world, both of which it uses through its setup.
    std::unique_ptr<repository_service> service;
    page_record page;
    int32_t page_number = 1;
};

inline git_command command_of(git_command_kind kind) {
    return default_git_command(kind);
}

// The text is fixed at "run", so tests tell such effects apart by their command.
inline repository_effect run_effect(git_command command) {
    return repository_effect{repository_run{"run", std::move(command)}};
}
