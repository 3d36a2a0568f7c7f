// What the service requests, cancels and delivers as the page's wanted lists change, on a fake
// source and a manual queue.
#include "corvane/client/support/service_rig.h"

#include <optional>

namespace {

// One update: the commits answered before it, the list it wants, and what it must cause.
struct reconcile_step {
    std::vector<int> answer_first; // indexes into the source's commit requests
    std::vector<int> wanted;
    std::vector<int> new_requests;             // ids requested by this update
    std::vector<int> cancelled;                // ids whose running request this update cancelled
    // An empty list and an absent one differ: the first means a delivery with nothing loaded yet,
    // the second no delivery at all.
    std::optional<std::vector<int>> delivered; // the delivery this update made, none when absent
};

struct reconcile_case {
    const char* name;
    std::vector<reconcile_step> steps;
};

// Indexes in answer_first count the requests of the whole case in the order made. In the case of
// the leaving key, 1 and 2 are requested, the list {2} cancels 1, and {2, 1} requests 1 anew. Keys
// still loading are left out of a delivery: with 3 answered and 4 just requested, {3, 3, 4}
// delivers {3}.
const reconcile_case reconcile_cases[] = {
    {"an identical subscription requests and delivers nothing",
     {{{}, {1, 2}, {1, 2}, {}, std::vector<int>{}}, {{0, 1}, {1, 2}, {}, {}, std::nullopt}}},
    {"reordering re-delivers in the new order without a request",
     {{{}, {1, 2}, {1, 2}, {}, std::vector<int>{}}, {{0, 1}, {2, 1}, {}, {}, std::vector<int>{2, 1}}}},
    {"a key listed twice is requested once and delivered once",
     {{{}, {3, 3}, {3}, {}, std::vector<int>{}}, {{0}, {3, 3, 4}, {4}, {}, std::vector<int>{3}}}},
    {"a key that leaves while loading is cancelled, and asked again when it returns",
     {{{}, {1, 2}, {1, 2}, {}, std::vector<int>{}},
      {{}, {2}, {}, {1}, std::vector<int>{}},
      {{}, {2, 1}, {1}, {}, std::vector<int>{}}}},
    {"a key that stays keeps its result",
     {{{}, {5}, {5}, {}, std::vector<int>{}}, {{0}, {5, 6}, {6}, {}, std::vector<int>{5}}}},
    {"an empty list is delivered empty",
     {{{}, {1}, {1}, {}, std::vector<int>{}}, {{0}, {}, {}, {}, std::vector<int>{}}}},
};

// Only the first byte is read, so the numbers in the table have to fit in one byte to stay
// distinct.
std::vector<int> numbers_of(const std::vector<ostrel::object_id>& ids) {
    std::vector<int> numbers;
    for (const ostrel::object_id& id : ids)
        numbers.push_back(id.bytes[0]);
    return numbers;
}

TEST(repository_service_reconcile, table_of_wanted_lists) {
    for (const reconcile_case& c : reconcile_cases) {
        SCOPED_TRACE(c.name);
        // A fresh rig for each case, so request indexes start at 0 again.
        service_rig rig;
        rig.open();
        for (size_t step_index = 0; step_index < c.steps.size(); ++step_index) {
            SCOPED_TRACE(step_index);
            const reconcile_step& step = c.steps[step_index];
            for (int index : step.answer_first)
                rig.source().answer_commit(static_cast<size_t>(index));
            // Deliveries caused by the answers are made here, before the counts below are taken.
            // Otherwise they would be charged to the update under test.
            rig.run();
            const size_t requests_before = rig.source().commits.size();
            std::vector<bool> running_before;
            // Notes which requests were not yet cancelled, so a request cancelled in one step is
            // not reported again in the next.
            for (const auto& r : rig.source().commits)
                running_before.push_back(!r.cancelled());
            const size_t deliveries_before = rig.page.commits.size();

            // The queue is not run afterwards: requests, cancellations and the delivery must all
            // have happened when update() returns.
            rig.service->update(rig.subscription(step.wanted));

            std::vector<int> requested;
            for (size_t i = requests_before; i < rig.source().commits.size(); ++i)
                requested.push_back(rig.source().commits[i].key.bytes[0]);
            EXPECT_EQ(requested, step.new_requests);
            std::vector<int> cancelled;
            for (size_t i = 0; i < requests_before; ++i)
                if (running_before[i] && rig.source().commits[i].cancelled())
                    cancelled.push_back(rig.source().commits[i].key.bytes[0]);
            EXPECT_EQ(cancelled, step.cancelled);
            if (step.delivered) {
                // Exactly one more delivery, so a list sent twice fails even if its content is
                // right.
                ASSERT_EQ(rig.page.commits.size(), deliveries_before + 1);
                EXPECT_EQ(numbers_of(rig.page.commits.back()), *step.delivered);
            } else {
                EXPECT_EQ(rig.page.commits.size(), deliveries_before);
            }
        }
    }
}

TEST(repository_service_reconcile, empty_subscription_stays_unloaded) {
    service_rig rig;
    rig.service->update(repository_subscription{});
    // Runs the queue, so that an open put off until later would be noticed as well.
    rig.run();
    EXPECT_EQ(rig.world.opens, 0);
    EXPECT_EQ(rig.service->source(), nullptr);
    EXPECT_TRUE(rig.world.watched.empty());
}

TEST(repository_service_reconcile, opening_starts_two_rescans_watches_and_the_graph) {
    service_rig rig;
    // A made-up address that is only passed along; the fake loader must not dereference it.
    commit_graph* graph = reinterpret_cast<commit_graph*>(uintptr_t(64));
    repository_subscription s = rig.subscription();
    s.graph = graph;
    rig.service->update(std::move(s));
    // Only one rescan is under way at first. The second starts once the first is answered, further
    // down.
    ASSERT_EQ(rig.source().rescans.size(), 1u);
    EXPECT_EQ(rig.source().rescans[0].key, 11u); // the quick load without the work tree
    EXPECT_EQ(rig.world.watched, (std::vector<std::string>{"/repo/.git", "/repo"}));
    ASSERT_TRUE(rig.source().graph_loader);

    ostrel::repository_snapshot loaded;
    loaded.refs.local_branches.push_back({"main", numbered_id(9)});
    rig.source().answer_rescan(0, loaded);
    rig.run();
    ASSERT_EQ(rig.source().rescans.size(), 2u);
    EXPECT_EQ(rig.source().rescans[1].key, 3u);
    // The new page's immediate snapshot and the answered one.
    EXPECT_EQ(rig.page.snapshots.size(), 2u);
    // The first snapshot with a head gives the graph its heads; the same heads again do not.
    EXPECT_EQ(rig.source().graph_loader->requests.size(), 1u);
    rig.source().answer_rescan(1, loaded);
    rig.run();
    EXPECT_EQ(rig.source().graph_loader->requests.size(), 1u);
}

TEST(repository_service_reconcile, new_page_gets_the_snapshot_at_once_and_location_stays) {
    service_rig rig;
    rig.open();
    const size_t snapshots = rig.page.snapshots.size();
    const size_t rescans = rig.source().rescans.size();

    // Another page number makes this the subscription of a new page, which is owed a snapshot
    // although nothing was rescanned.
    rig.page_number = 2;
    repository_subscription moved = rig.subscription();
    // The location is settled by the first open. A different one neither opens a second source nor
    // moves the existing one, as the checks below show.
    moved.location = {"/other/.git", "/other", false};
    rig.service->update(std::move(moved));
    EXPECT_EQ(rig.page.snapshots.size(), snapshots + 1);
    EXPECT_EQ(rig.source().rescans.size(), rescans);
    EXPECT_EQ(rig.world.opens, 1);
    EXPECT_EQ(rig.source().git_dir_path(), "/repo/.git");
}

TEST(repository_service_reconcile, repository_that_cannot_be_opened_is_reported_once) {
    manual_timers timers;
    std::vector<std::string> errors;
    int opens = 0;
    repository_service_setup setup;
    setup.timers = &timers.timers;
    setup.ui_queue = &timers.queue;
    // Fails every time and counts the attempts, so a retry would show in opens.
    setup.open_source = [&](const repository_location&) -> result<std::unique_ptr<repository_source>> {
        ++opens;
        return ::error("objects are not named by SHA-1");
    };
    repository_service service(std::move(setup));
    // Three updates with the same location, each wanting a commit: one attempt and one error in
    // all, and no source for the commit to be requested from.
    for (int pass = 0; pass < 3; ++pass) {
        repository_subscription s;
        s.location = {"/repo/.git", "/repo", false};
        s.commits = numbered_ids({1});
        s.on_rescan_error = [&](const std::string& text) { errors.push_back(text); };
        service.update(std::move(s));
    }
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(errors, std::vector<std::string>{"objects are not named by SHA-1"});
    EXPECT_EQ(service.source(), nullptr);

    // A command has nothing to run in: it ends at once, failed.
    std::vector<std::string> finished;
    // This subscription names no location and serves only to receive the end of the command.
    repository_subscription s;
    s.on_command_finished = [&](uint64_t id, const operation_result& r) {
        finished.push_back(std::to_string(id) + " " + r.message);
    };
    service.update(std::move(s));
    service.apply(run_effect(command_of(git_command_kind::commit)));
    // The first command has id 1, and its failure is reported within apply(), without the queue
    // being run.
    EXPECT_EQ(finished, std::vector<std::string>{"1 No repository is open"});
}

TEST(repository_service_reconcile, destruction_cancels_the_graph_and_stops_watches) {
    service_rig rig;
    repository_subscription s = rig.subscription();
    s.graph = reinterpret_cast<commit_graph*>(uintptr_t(64));
    rig.service->update(std::move(s));
    // Holds a share of the loader, so it can still be inspected after the service has let go of
    // it.
    SP<fake_graph_loader> loader = rig.source().graph_loader;
    ASSERT_TRUE(loader);
    rig.service.reset();
    EXPECT_TRUE(loader->cancelled);
    // Both watches are stopped, in the order they were started.
    EXPECT_EQ(rig.world.stopped, (std::vector<std::string>{"/repo/.git", "/repo"}));
}

} // namespace
