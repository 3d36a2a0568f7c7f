// A browse page over a repository with its snapshot applied and its whole commit graph delivered
// as the loader streams it, for the benchmarks that start from a loaded history.
#pragma once

#include "core/concurrency/clock.h"
#include "core/concurrency/queue_runner.h"
#include "core/concurrency/work_queue.h"
#include "corvane/browse/effects/app_effect.h"
#include "corvane/browse/model/browse_page.h"
#include "corvane/client/messages/repo_client_context.h"
#include "corvane/operations/reads/graph_request.h"
#include "corvane/operations/source/ostrel_repository_source.h"
#include "ostrel/layout/discovery.h"
#include "support/synthetic_history.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

inline double seconds_since(int64_t started) {
    return static_cast<double>(performance_counter() - started) / performance_frequency;
}

// The times of the first 50 rows and of the last batch are kept.
struct loaded_page {
    browse_page page;
    repo_client_context context;
    browse_page_changes changes;
    // Seconds from the graph request until the page held at least 50 rows; stays 0 for a shorter
    // history.
    double first_rows = 0;
    double complete = 0;
    double batches = 0;
    double delivered = 0; // commits in all batches
    double in_page = 0;   // seconds spent in the page's update
    bool ok = false;

    // Messages the page posts are collected and applied only after page.update returns, each with
    // whatever it posts in turn before the next one, so the page is never entered again halfway.
    // The effects are dropped: nothing here carries them out.
    void update(browse_page_message&& message) {
        std::vector<app_effect> effects;
        std::vector<browse_page_message> posted;
        page.update(
            &changes, &effects, [&](browse_page_message&& m) { posted.push_back(std::move(m)); },
            std::move(message));
        for (browse_page_message& next : posted)
            update(std::move(next));
        changes.clear();
    }

    // Opens the source, applies a snapshot, then requests the graph that snapshot describes. An
    // early return leaves ok false.
    explicit loaded_page(const std::string& repository) {
        // A bare repository inside a work tree is itself, not the work tree around it.
        optional<ostrel::repository_location> location;
        if (ostrel::is_git_dir(repository)) {
            location = ostrel::repository_location{};
            location->git_dir = std::filesystem::canonical(repository).string();
        } else {
            location = ostrel::open_repository(ostrel::find_repository(repository, false));
        }
        if (!location)
            return;
        // The settings and the queue are declared before the source, which is given their
        // addresses, so they outlive it.
        git_process_settings settings;
        work_queue delivery;
        manual_queue_runner runner(delivery);
        auto created = create_repository_source(*location, &settings, &delivery);
        if (!created.ok())
            return;
        std::unique_ptr<ostrel_repository_source> source = created.release_value();
        int64_t started = 0;
        bool idle = false;
        SP<load_commit_graph_repository_operation> loading = source->load_commit_graph(
            page.subscriptions({}).graph,
            [&](bool first_chunk, bool done, std::vector<commit_summary*>&& commits) {
                ++batches;
                delivered += static_cast<double>(commits.size());
                // Timed around update alone, posted messages included, so in_page leaves out the
                // loader's share of the time.
                const int64_t entered = performance_counter();
                update(browse_messages::commit_graph_loaded{first_chunk, true, std::move(commits)});
                in_page += seconds_since(entered);
                // With batches of 30 commits that each become a row, the second batch brings 60
                // rows and sets this; later ones find it above 0.
                if (first_rows == 0 && page.history.rows.size() >= 50)
                    first_rows = seconds_since(started);
                if (done)
                    complete = seconds_since(started);
            },
            [&] { idle = true; });
        bool scanned = false;
        ostrel::repository_snapshot snapshot;
        source->rescan(3, [&](const operation_result&, ostrel::repository_snapshot&& taken) {
            snapshot = std::move(taken);
            scanned = true;
        });
        pump_until_set(runner, scanned);
        // Read from the snapshot before the next line moves it away.
        commit_graph_request request = commit_graph_request_of(snapshot);
        update(browse_messages::repository_snapshot{std::move(snapshot), 0});
        // The clock starts here, so neither the scan nor applying the snapshot counts in
        // first_rows or complete.
        started = performance_counter();
        loading->set_request(std::move(request));
        pump_until_set(runner, idle);
        // Stops the load and destroys the source, then runs what is still queued while the
        // variables the callbacks capture exist.
        loading->cancel();
        source.reset();
        runner.run_until_idle();
        // A page left without rows counts as not loaded, even when the last batch came.
        ok = complete > 0 && !page.history.rows.empty();
    }
};
