// A lexed diff, merge or file whose work, or the hand-back of its result, runs out of memory: the
// requester still hears that it ended (with the failure its result type has), and the next
// request of the same kind is answered as usual.
#include "corvane/app/out_of_memory/delivery_queue_pressure.h"
#include "corvane/app/out_of_memory/failing_allocation.h"
#include "corvane/lexed/source/lexed_diff_source.h"
#include "corvane/lexed/support/lexed_dump.h"
#include "corvane/operations/source/source_test_support.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace {

using test_support::failing_allocations;
using test_support::source_harness;

// How a request was answered: whether with content (true) or with its failure (false).
using answer = std::optional<bool>;

// One kind of lexed request: how it is asked for the file at the path in HEAD, and what counts as
// its content.
struct request_kind {
    const char* name;
    std::function<void(lexed_diff_source&, const test_support::git_repository&, const std::string&, answer&)>
        ask;
};

ostrel::object_id blob_at_head(const test_support::git_repository& repo, const std::string& path) {
    return test_support::id_of(repo, "HEAD:" + path);
}

const request_kind kinds[] = {
    // A diff that failed shows its file as unreadable.
    {"diff",
     [](lexed_diff_source& source, const test_support::git_repository& repo, const std::string& path,
        answer& into) {
         source.request_diff(path, ostrel::object_id{}, encoding_utf8, blob_at_head(repo, path),
                             encoding_utf8, ostrel::newline_normalisation::none, false, 0, 0, false,
                             ostrel::size_limit::diff, [&into](file_diff diff) {
                                 ASSERT_TRUE(diff.kind == file_diff::lexed && diff.diff);
                                 const uint32_t state = diff.diff->limit_state;
                                 EXPECT_TRUE(state == diff_limit_unreadable ||
                                             (state == diff_limit_none && diff.diff->new_side.text));
                                 into = state == diff_limit_none;
                             });
     }},
    // A merge or a file that failed is none.
    {"merge",
     [](lexed_diff_source& source, const test_support::git_repository& repo, const std::string& path,
        answer& into) {
         const ostrel::object_id id = blob_at_head(repo, path);
         source.request_merge(path, id, id, id,
                              [&into](std::shared_ptr<lexed_merge> merge) { into = merge != nullptr; });
     }},
    {"blob",
     [](lexed_diff_source& source, const test_support::git_repository& repo, const std::string& path,
        answer& into) {
         source.request_blob(path, test_support::id_of(repo, "HEAD"),
                             [&into](std::shared_ptr<lexed_file> file) { into = file != nullptr; });
     }},
};

// The large file's lexing asks for blocks of megabytes (its lines and code points), while reading
// it asks for less; the small file's whole work asks for far less.
constexpr std::size_t failing_size = std::size_t(2) << 20;

class lexed_request_out_of_memory : public testing::Test {
protected:
    void SetUp() override {
        register_log_listener(&listener);
        std::string large;
        for (int i = 0; i < 400000; ++i)
            large += "abc\n";
        repo.write("large.txt", large);
        repo.write("small.txt", "one\ntwo\n");
        repo.commit_all("first");
    }
    void TearDown() override { unregister_log_listener(&listener); }

    // Asks for the file and pumps until it was answered; nothing when it never was.
    answer run(const request_kind& kind, lexed_diff_source& source, source_harness& harness,
               const std::string& path) {
        answer answered;
        kind.ask(source, repo, path, answered);
        if (!test_support::pump_until(harness.runner, [&] { return answered.has_value(); }))
            return std::nullopt;
        return answered;
    }

    test_support::quiet_log_listener listener;
    test_support::git_repository repo;
    lexed_test::plain_environment environment;
};

TEST_F(lexed_request_out_of_memory, work_that_runs_out_of_memory_is_answered_with_its_failure) {
    for (const request_kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        source_harness harness(repo);
        harness.rescan();
        lexed_diff_source source(harness.delivery, harness.source.get(), &environment);
        answer answered;
        {
            failing_allocations low("lex_queue", failing_size);
            kind.ask(source, repo, "large.txt", answered);
            // Each kind is tried even when one was never answered.
            if (!test_support::pump_until(harness.runner, [&] { return answered.has_value(); })) {
                ADD_FAILURE() << "the request was never answered";
                continue;
            }
            EXPECT_GT(test_support::failed_allocations(), 0u);
        }
        EXPECT_FALSE(*answered);

        const answer next = run(kind, source, harness, "large.txt");
        ASSERT_TRUE(next) << "the next one was never answered";
        EXPECT_TRUE(*next);
    }
}

// The work fits; only the room its answer needs in the requester's queue does not. The queue,
// emptied once the repository source's threads are idle, is filled to its capacity, so that the
// hand-back must grow it by megabytes. Draining the queue makes room again.
TEST_F(lexed_request_out_of_memory, an_answer_without_room_in_the_requesters_queue_is_the_failure) {
    for (const request_kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        source_harness harness(repo);
        harness.rescan();
        lexed_diff_source source(harness.delivery, harness.source.get(), &environment);
        ASSERT_TRUE(test_support::fill_delivery_queue_once_idle(harness));
        answer answered;
        {
            failing_allocations low("lex_queue", failing_size);
            kind.ask(source, repo, "small.txt", answered);
            ASSERT_TRUE(
                test_support::wait_without_pumping([] { return test_support::failed_allocations() > 0; }));
            // Each kind is tried even when one was never answered.
            if (!test_support::pump_until(harness.runner, [&] { return answered.has_value(); })) {
                ADD_FAILURE() << "the request was never answered";
                continue;
            }
        }
        EXPECT_FALSE(*answered);

        const answer next = run(kind, source, harness, "small.txt");
        ASSERT_TRUE(next) << "the next one was never answered";
        EXPECT_TRUE(*next);
    }
}

} // namespace
