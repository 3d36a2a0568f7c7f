// The loader harness: a started loader, recorded deliveries and fast-import histories.
#include "corvane/operations/support/loader_harness.h"

#include "corvane/operations/reads/graph_request.h"
#include "corvane/operations/source/source_test_support.h"
#include "support/delivery_pump.h"

#include <gtest/gtest.h>

#include <sstream>

namespace test_support {

namespace {

// fast-import grows its heap in many small steps, each a slow system call on some machines; a
// large top pad makes them few.
void fast_import(const git_repository& repository, const std::string& input) {
    const command_output done = git_with_environment(repository.path(), {"fast-import", "--quiet"},
                                                     {"MALLOC_TOP_PAD_=268435456"}, input);
    // ASSERT_EQ returns from this helper only, so after a failed import the caller still runs its
    // next git command.
    ASSERT_EQ(done.exit_code, 0) << done.err;
}

} // namespace

void make_linear_history(const git_repository& repository, int count, int64_t first_time) {
    std::ostringstream stream;
    for (int i = 1; i <= count; ++i) {
        // The final newline counts towards the size given after "data": "commit 12" and its
        // newline make 10 bytes. A wrong count would make fast-import read the next command as
        // message text or the reverse.
        const std::string message = "commit " + std::to_string(i) + "\n";
        stream << "commit refs/heads/main\nmark :" << i << "\ncommitter C O Mitter <c@example.com> "
               << first_time + 60 * i << " +0000\ndata " << message.size() << "\n"
               << message;
        // Commit 1 names no parent and becomes the root; each later commit i names mark i - 1.
        if (i > 1)
            stream << "from :" << i - 1 << "\n";
        stream << "\n";
    }
    fast_import(repository, stream.str());
    // Points HEAD at main whatever branch name the repository was initialised with.
    repository.git({"symbolic-ref", "HEAD", "refs/heads/main"});
}

void make_branchy_history(const git_repository& repository, int count) {
    std::string input;
    input.reserve(static_cast<size_t>(count) * 160);
    // Marks start at 1, which leaves 0 free to mean that a branch has no commit to build on.
    int main_head = 0;
    int side_heads[3] = {0, 0, 0};
    std::vector<int> tagged;
    for (int mark = 1; mark <= count; ++mark) {
        // One mark in seven goes to a side branch: 3 to side0, 10 to side1, 17 to side2, then 24
        // to side0 again. The others go to main.
        const int side = mark % 7 == 3 ? mark % 3 : -1;
        const std::string branch = side < 0 ? "main" : "side" + std::to_string(side);
        const std::string message = "change " + std::to_string(mark) + "\n";
        input += "commit refs/heads/" + branch + "\nmark :" + std::to_string(mark) +
                 "\ncommitter C O Mitter <c@example.com> " + std::to_string(1500000000 + 10 * mark) +
                 " +0100\ndata " + std::to_string(message.size()) + "\n" + message;
        // A side branch with no head of its own forks from main's current head, both at its first
        // commit and at the first one after a merge.
        const int parent = side < 0 ? main_head : (side_heads[side] ? side_heads[side] : main_head);
        if (parent)
            input += "from :" + std::to_string(parent) + "\n";
        // Needs all three side heads, since a merge line cannot name mark 0. Mark 999 is on main
        // and gets four parents: main's head from the "from" line and the three side heads.
        if (side < 0 && mark % 1000 == 999 && side_heads[0] && side_heads[1] && side_heads[2]) {
            for (int& head : side_heads) {
                input += "merge :" + std::to_string(head) + "\n";
                head = 0;
            }
        } else if (side < 0 && mark % 50 == 0 && side_heads[(mark / 50) % 3]) {
            // The side branches take turns: mark 50 picks side1 and merges its head 31, and mark
            // 100 picks side2 and merges 80. Mark 150 falls on a side branch itself, so it merges
            // nothing.
            int& head = side_heads[(mark / 50) % 3];
            input += "merge :" + std::to_string(head) + "\n";
            head = 0;
        }
        // File changes follow the "from" and "merge" lines because fast-import expects the parents
        // first.
        if (mark == 1)
            input += "M 100644 inline a.txt\ndata 2\na\nM 100644 inline b.txt\ndata 2\nb\n";
        if (mark % 10 == 0) {
            const std::string text = std::to_string(mark) + "\n";
            input += "M 100644 inline c.txt\ndata " + std::to_string(text.size()) + "\n" + text;
        }
        input += "\n";
        (side < 0 ? main_head : side_heads[side]) = mark;
        if (mark % 500 == 0)
            tagged.push_back(mark);
    }
    for (int mark : tagged)
        input += "reset refs/tags/t" + std::to_string(mark) + "\nfrom :" + std::to_string(mark) + "\n\n";
    // The count has to be at least 2, so that half of it names an existing mark: 10 gives :5.
    input += "reset refs/remotes/origin/main\nfrom :" + std::to_string(count / 2) + "\n\n";
    fast_import(repository, input);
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
    // A constructor cannot use the ASSERT macros, which return. After a failed start
    // loader.operation stays unset, which the destructor checks for.
    EXPECT_TRUE(started.ok());
    if (started.ok())
        loader = started.release_value();
}

loader_harness::~loader_harness() {
    if (loader.operation)
        loader.operation->cancel();
    // The thread is joined before the queue is drained, so it can post nothing behind the last
    // drain. The leftover callbacks then run while deliveries still exists.
    join_thread(loader.thread);
    runner.run_until_idle();
    // Members are destroyed in reverse order, which would take sources_ before loader. Letting go
    // of the operation first keeps the file systems it reads through alive until then.
    loader.operation.reset();
    sources_.clear();
}

commit_graph_request loader_harness::request_of(const git_repository& repository) {
    sources_.push_back(std::make_unique<source_harness>(repository));
    return commit_graph_request_of(sources_.back()->rescan(1));
}

// The count covers the harness's whole life: after one idle delivery, a test that sends a second
// request waits for 2.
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
    // Searches from the newest delivery back, so idle or chunk deliveries after the last complete
    // one are passed over. Without a complete delivery the result is empty.
    for (auto d = deliveries.rbegin(); d != deliveries.rend(); ++d)
        if (d->kind == graph_delivery::complete)
            return hex_ids(d->commits);
    return {};
}

std::vector<std::string> git_date_order(const git_repository& repository,
                                        const std::vector<std::string>& revisions) {
    std::vector<std::string> arguments{"rev-list", "--date-order"};
    arguments.insert(arguments.end(), revisions.begin(), revisions.end());
    std::vector<std::string> ids;
    std::istringstream lines(repository.git(arguments));
    for (std::string line; std::getline(lines, line);)
        ids.push_back(line);
    return ids;
}

std::vector<std::string> hex_ids(const std::vector<commit_summary*>& commits) {
    std::vector<std::string> out;
    for (const commit_summary* node : commits)
        out.push_back(ostrel::to_hex(node->id));
    return out;
}

} // namespace test_support
