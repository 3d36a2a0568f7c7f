// The loader harness: a started loader, recorded deliveries and fast-import histories.
#include "corvane/operations/support/loader_harness.h"

#include "corvane/operations/graph/graph_request.h"
#include "corvane/operations/source/source_test_support.h"
#include "support/delivery_pump.h"

#include <gtest/gtest.h>

#include <sstream>

namespace test_support {

void make_linear_history(const git_repository& repository, int count, int64_t first_time) {
    std::ostringstream stream;
    for (int i = 1; i <= count; ++i) {
        const std::string message = "commit " + std::to_string(i) + "\n";
        stream << "commit refs/heads/main\nmark :" << i << "\ncommitter C O Mitter <c@example.com> "
               << first_time + 60 * i << " +0000\ndata " << message.size() << "\n"
               << message;
        if (i > 1)
            stream << "from :" << i - 1 << "\n";
        stream << "\n";
    }
    repository.git({"fast-import", "--quiet"}, stream.str());
    repository.git({"symbolic-ref", "HEAD", "refs/heads/main"});
}

loader_harness::loader_harness(commit_graph_clock clock) {
    if (!clock)
        clock = [] { return 0.0; };
    auto started = start_commit_graph_loader(
        &graph,
        [this](bool first_chunk, bool complete, std::vector<commit_summary*>&& commits) {
            deliveries.push_back({complete ? graph_delivery::complete : graph_delivery::chunk, first_chunk,
                                  std::move(commits)});
        },
        [this] {
            deliveries.push_back({graph_delivery::idle, false, {}});
        },
        delivery, nullptr, std::move(clock));
    EXPECT_TRUE(started.ok());
    if (started.ok())
        loader = started.release_value();
}

loader_harness::~loader_harness() {
    if (loader.operation)
        loader.operation->cancel();
    join_thread(loader.thread);
    runner.run_until_idle();
    loader.operation.reset();
    sources_.clear();
}

commit_graph_request loader_harness::request_of(const git_repository& repository) {
    sources_.push_back(std::make_unique<source_harness>(repository));
    return commit_graph_request_of(sources_.back()->rescan(1));
}

bool loader_harness::wait_idle(int count) {
    return pump_until(runner, [&] { return idle_count() >= count; });
}

int loader_harness::idle_count() const {
    int n = 0;
    for (const graph_delivery& d : deliveries)
        n += d.kind == graph_delivery::idle;
    return n;
}

std::vector<std::string> loader_harness::last_complete_ids() const {
    for (auto d = deliveries.rbegin(); d != deliveries.rend(); ++d)
        if (d->kind == graph_delivery::complete)
            return hex_ids(d->commits);
    return {};
}

std::vector<std::string> hex_ids(const std::vector<commit_summary*>& commits) {
    std::vector<std::string> out;
    for (const commit_summary* node : commits)
        out.push_back(ostrel::to_hex(node->id));
    return out;
}

} // namespace test_support
