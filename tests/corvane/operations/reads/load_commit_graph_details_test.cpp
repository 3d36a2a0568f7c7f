// With a commit-graph file, the loader places commits from the file and leaves their details
// (author, author time, committer zone) to the reads of the rows that show them.
#include "core/concurrency/locks.h"
#include "core/concurrency/thread.h"
#include "corvane/operations/graph/commit_graph.h"
#include "corvane/operations/reads/filter_commit_graph_operation.h"
#include "corvane/operations/reads/load_commit_graph_operation.h"
#include "corvane/operations/support/loader_harness.h"
#include "ostrel/attributes/attribute_store.h"
#include "support/delivery_pump.h"
#include "support/git_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <vector>

using namespace test_support;

namespace {

std::vector<std::string> tab_fields(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream split(line);
    for (std::string field; std::getline(split, field, '\t');)
        fields.push_back(field);
    return fields;
}

ostrel::object_id hex_id(const std::string& hex) {
    return ostrel::object_id_from_hex(hex.data(), hex.data() + 40);
}

// "+0130" or "-0800" as minutes.
int32_t git_zone_minutes(const std::string& zone) {
    const int32_t value = std::stoi(zone.substr(1, 2)) * 60 + std::stoi(zone.substr(3, 2));
    return zone[0] == '-' ? -value : value;
}

// A raw date "SECONDS ZONE" as a packed time.
ostrel::packed_time git_raw_time(const std::string& date) {
    const size_t blank = date.find(' ');
    return ostrel::pack_time(std::stoll(date.substr(0, blank)), git_zone_minutes(date.substr(blank + 1)));
}

// Authors and zones that differ from commit to commit, so that a detail taken from the wrong
// commit shows.
void make_varied_history(const git_repository& repository, int count) {
    std::ostringstream stream;
    for (int i = 1; i <= count; ++i) {
        const std::string message = "commit " + std::to_string(i) + "\n";
        const std::string branch = i % 5 == 2 ? "side" : "main";
        stream << "commit refs/heads/" << branch << "\nmark :" << i << "\nauthor Dev " << i % 7 << " <dev"
               << i % 7 << "@example.com> " << 1500000000 + 30 * i << " +0" << i % 10 << "30\ncommitter C "
               << i % 3 << " <c@example.com> " << 1500000000 + 60 * i << " -0" << i % 7 << "00\ndata "
               << message.size() << "\n"
               << message;
        // The side branch forks from the first commit and is merged into main every 25 commits.
        if (branch == "side")
            stream << "from :" << (i > 5 ? i - 5 : 1) << "\n";
        else if (i > 1)
            stream << "from :" << ((i - 1) % 5 == 2 ? i - 2 : i - 1) << "\n";
        if (branch == "main" && i % 25 == 3)
            stream << "merge :" << i - 1 << "\n";
        stream << "\n";
    }
    const command_output imported =
        git_with_environment(repository.path(), {"fast-import", "--quiet"}, {}, stream.str());
    ASSERT_EQ(imported.exit_code, 0) << imported.err;
    repository.git({"symbolic-ref", "HEAD", "refs/heads/main"});
}

// id -> (author name, author email, author date, committer date), as git reads them.
struct git_details {
    std::string name, email, author_date, committer_date;
};

std::vector<std::pair<std::string, git_details>> git_details_of(const git_repository& repository) {
    std::vector<std::pair<std::string, git_details>> out;
    std::istringstream listed(
        repository.git({"log", "--all", "--format=%H%x09%an%x09%ae%x09%ad%x09%cd", "--date=raw"}));
    for (std::string line; std::getline(listed, line);) {
        const std::vector<std::string> f = tab_fields(line);
        if (f.size() == 5)
            out.push_back({f[0], {f[1], f[2], f[3], f[4]}});
    }
    return out;
}

std::string loose_object_path(const git_repository& repository, const std::string& hex) {
    return repository.path() + "/.git/objects/" + hex.substr(0, 2) + "/" + hex.substr(2);
}

} // namespace

// The complete list needs no commit object past the first screen: with the objects of the older
// commits gone, it still equals git's (taken before they went), parents and all. Nothing reads
// those commits afterwards either: they keep no details, and every commit that has some has git's
// author, author time and committer zone.
TEST(load_commit_graph_details, complete_list_from_the_file_alone) {
    git_repository repository;
    // Loose objects, so that single commits can be taken away.
    repository.git({"config", "fastimport.unpackLimit", "100000"});
    make_varied_history(repository, 300);
    repository.git({"commit-graph", "write", "--reachable"});
    const std::vector<std::string> expected = git_date_order(repository, {"--all"});
    std::istringstream with_parents(repository.git({"rev-list", "--date-order", "--parents", "--all"}));
    std::vector<std::string> expected_parents;
    for (std::string line; std::getline(with_parents, line);)
        expected_parents.push_back(line);
    const auto details = git_details_of(repository);
    ASSERT_EQ(expected.size(), 300u);

    // The first screen and the ref targets are read as objects; everything older is gone.
    std::set<std::string> kept(expected.begin(), expected.begin() + 150);
    for (const char* ref : {"main", "side"})
        kept.insert(repository.git({"rev-parse", ref}).substr(0, 40));
    std::set<std::string> removed;
    for (const std::string& hex : expected) {
        if (kept.count(hex))
            continue;
        ASSERT_TRUE(std::filesystem::remove(loose_object_path(repository, hex))) << hex;
        removed.insert(hex);
    }
    ASSERT_GT(removed.size(), 100u);

    loader_harness harness;
    harness.request(harness.request_of(repository));
    ASSERT_TRUE(harness.wait_idle(1));
    EXPECT_EQ(harness.last_complete_ids(), expected);
    std::vector<std::string> parents_seen;
    for (auto d = harness.deliveries.rbegin(); d != harness.deliveries.rend(); ++d) {
        if (d->kind != graph_delivery::complete)
            continue;
        for (const commit_summary* node : d->commits) {
            std::string line = ostrel::to_hex(node->id);
            for (uint32_t i = 0; i < node->parent_count; ++i)
                line += " " + ostrel::to_hex(node->parent(i)->id);
            parents_seen.push_back(line);
        }
        break;
    }
    EXPECT_EQ(parents_seen, expected_parents);

    mutex_lock hold(harness.graph.lock);
    size_t with_details = 0;
    for (const auto& [hex, git] : details) {
        SCOPED_TRACE(hex);
        const commit_summary* node = harness.graph.find_commit(hex_id(hex));
        ASSERT_NE(node, nullptr);
        EXPECT_TRUE(node->is_loaded());
        if (removed.count(hex)) {
            EXPECT_EQ(node->details(), commit_details_state::missing);
            continue;
        }
        if (!node->has_details())
            continue;
        ++with_details;
        const commit_author& author = harness.graph.authors()[node->author];
        EXPECT_EQ(std::string(author.name), git.name);
        EXPECT_EQ(std::string(author.email), git.email);
        EXPECT_EQ(node->author_time, git_raw_time(git.author_date));
        EXPECT_EQ(node->committer_time(), git_raw_time(git.committer_date));
    }
    // The first screen's commits were read whole.
    EXPECT_GE(with_details, 50u);
}

// The history search reads what its terms need from the commit objects themselves: over nodes
// whose details are missing it selects what git selects, and its matches keep what it read as
// their details.
TEST(load_commit_graph_details, search_without_details_selects_what_git_selects) {
    git_repository repository;
    make_varied_history(repository, 200);
    repository.git({"commit-graph", "write", "--reachable"});
    loader_harness harness;
    const commit_graph_request request = harness.request_of(repository);
    harness.request(request);
    ASSERT_TRUE(harness.wait_idle(1));
    std::map<std::string, git_details> details;
    for (auto& [hex, git] : git_details_of(repository))
        details[hex] = git;
    {
        // As if the readers had not got there yet.
        mutex_lock hold(harness.graph.lock);
        for (auto d = harness.deliveries.rbegin(); d != harness.deliveries.rend(); ++d) {
            if (d->kind != graph_delivery::complete)
                continue;
            for (commit_summary* node : d->commits)
                node->details_state.store(commit_details_state::missing, std::memory_order_release);
            break;
        }
    }
    struct search_case {
        std::string query;
        std::vector<std::string> git_options;
    };
    const std::vector<search_case> cases = {
        {"author:dev3@example", {"-i", "-F", "--author=dev3@example"}},
        {"12", {"-i", "-F", "--grep=12"}},
    };
    for (const search_case& c : cases) {
        SCOPED_TRACE(c.query);
        std::vector<commit_summary*> found;
        bool complete = false;
        auto started = start_commit_graph_filter(
            &harness.graph, c.query, request.head, "",
            [&](std::string, bool, bool last, std::vector<commit_summary*>&& commits,
                std::vector<filter_commit_data>&&) {
                found.insert(found.end(), commits.begin(), commits.end());
                complete = last;
            },
            harness.delivery, nullptr);
        ASSERT_TRUE(started.ok());
        commit_graph_filter filter = started.release_value();
        filter_commit_graph_request filter_request = filter_request_of(request, nullptr);
        filter_request.loader_idle = true;
        filter.operation->set_request(std::move(filter_request));
        const bool done = pump_until(harness.runner, [&] { return complete; });
        filter.operation->cancel();
        join_thread(filter.thread);
        harness.runner.run_until_idle();
        ASSERT_TRUE(done);
        std::vector<std::string> arguments{"log", "--date-order", "--format=%H"};
        arguments.insert(arguments.end(), c.git_options.begin(), c.git_options.end());
        // The search goes through every ref, as the history does.
        arguments.insert(arguments.end(), {"HEAD", "--branches", "--remotes", "--tags"});
        std::vector<std::string> expected;
        std::istringstream lines(repository.git(arguments));
        for (std::string line; std::getline(lines, line);)
            expected.push_back(line);
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(hex_ids(found), expected);
        // The matches took their details from the search's own reads.
        mutex_lock hold(harness.graph.lock);
        for (const commit_summary* node : found) {
            ASSERT_TRUE(node->has_details());
            const git_details& git = details.at(ostrel::to_hex(node->id));
            EXPECT_EQ(std::string(harness.graph.authors()[node->author].email), git.email);
            EXPECT_EQ(node->author_time, git_raw_time(git.author_date));
            EXPECT_EQ(node->committer_time(), git_raw_time(git.committer_date));
        }
    }
}
