// The repository source on repositories made by git: reads in request order and equal to git's,
// cancels, commands then rescans, the synchronous reads and refusing SHA-256 repositories.
#include "corvane/operations/source/ostrel_repository_source.h"

#include "source_test_support.h"
#include "support/log_capture.h"
#include "support/text_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <unistd.h>

namespace {

using test_support::git_repository;
using test_support::id_of;
using test_support::pump_until;
using test_support::source_harness;

// Returns the value of the first header with this name, or an empty string. Reading stops at the
// blank line that ends the headers, so message text that looks like a header cannot match. The
// space is part of the comparison, so "tag" does not match a "tagger" line. For a merge commit,
// "parent" gives the first parent only.
std::string header_value(const std::string& object_text, const std::string& name) {
    std::istringstream lines(object_text);
    std::string line;
    while (std::getline(lines, line) && !line.empty())
        if (line.compare(0, name.size() + 1, name + " ") == 0)
            return line.substr(name.size() + 1);
    return {};
}

// The message begins after the first blank line and keeps its final newline, which matters to the
// callers: a commit's message is compared as it stands, a tag's after adding a newline.
std::string message_of(const std::string& object_text) {
    const size_t blank = object_text.find("\n\n");
    return blank == std::string::npos ? std::string() : object_text.substr(blank + 2);
}

// "Name <email> seconds zone" as git prints it.
std::string person_line(const std::string& name, const std::string& email, ostrel::packed_time time) {
    // Packed times count in microseconds, while git prints whole seconds.
    const int64_t seconds = ostrel::packed_time_microseconds(time) / 1000000;
    const int32_t minutes = ostrel::packed_time_offset_minutes(time);
    // Room for a sign, four digits and the terminator. The sign is printed apart from the digits,
    // which come from the absolute value: -30 minutes gives "-0030", whereas -30 / 60 is 0 and
    // would lose the minus. 90 gives "+0130".
    char zone[8];
    std::snprintf(zone, sizeof zone, "%c%02d%02d", minutes < 0 ? '-' : '+', std::abs(minutes) / 60,
                  std::abs(minutes) % 60);
    return name + " <" + email + "> " + std::to_string(seconds) + " " + zone;
}

// One history for the whole suite: the tests only read it, or add what the others do not look at
// (a tag, a loose object, large-file store entries).
class source_test : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Built once because each step starts a git process. The pointer is static since the
        // suite's set-up runs before any fixture object exists.
        shared = new git_repository();
        shared->write("a.txt", "alpha\nbeta\ngamma\n");
        shared->write("dir/b.txt", std::string(400, 'b') + "\n");
        shared->write("dir/sub/c.txt", "c\n");
        shared->commit_all("first");
        // The second commit holds a pure rename, a changed file, an added one and a deleted one,
        // so a single diff between the two commits covers each of these statuses.
        shared->git({"mv", "dir/b.txt", "dir/renamed.txt"});
        shared->write("a.txt", "alpha\nbeta\ngamma\ndelta\n");
        shared->write("new.txt", "new\n");
        shared->git({"rm", "-q", "dir/sub/c.txt"});
        shared->commit_all("second\n\nwith a body\n");
        // v1 is an annotated tag with an object of its own, "light" a plain ref to the commit. The
        // tag reads below depend on that difference.
        shared->git({"tag", "-a", "v1", "-m", "release one"});
        shared->git({"tag", "light"});
    }
    static void TearDownTestSuite() {
        delete shared;
        // Cleared so that no later run of the suite in the same process can pick up the deleted
        // repository.
        shared = nullptr;
    }

    static git_repository* shared;
    // Bound when each test's fixture is constructed, which googletest does after the suite's
    // set-up; before that the pointer is still null.
    git_repository& repo = *shared;
};

git_repository* source_test::shared = nullptr;

TEST_F(source_test, ten_reads_arrive_in_request_order) {
    source_harness harness(repo);
    harness.rescan();
    std::vector<int> order;
    const ostrel::object_id head = id_of(repo, "HEAD");
    // The four kinds take turns: 0, 4 and 8 read the commit, 1, 5 and 9 the tree, 2 and 6 the tag,
    // 3 and 7 the diff. The order must therefore hold across kinds, not just within one. Each
    // callback copies i, since the loop variable has moved on by the time it runs.
    for (int i = 0; i < 10; ++i) {
        switch (i % 4) {
        case 0:
            harness.source->load_commit(
                head, [&order, i](const operation_result&, const commit&) { order.push_back(i); });
            break;
        case 1:
            harness.source->load_tree(
                head, [&order, i](const operation_result&, tree_data&&) { order.push_back(i); });
            break;
        case 2:
            harness.source->load_tag(
                head, [&order, i](const operation_result&, const tag_details&) { order.push_back(i); });
            break;
        default:
            harness.source->load_diff(
                id_of(repo, "HEAD~1"), head,
                [&order, i](const operation_result&, std::vector<ostrel::diff_summary_entry>&&) {
                    order.push_back(i);
                });
        }
    }
    // Callbacks run while the runner is pumped, so the vector needs no lock, and nothing is
    // recorded before this point.
    ASSERT_TRUE(pump_until(harness.runner, [&] { return order.size() == 10; }));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

// Held reads wait through a rescan and go, in the order asked, when released; later reads are not
// held.
TEST_F(source_test, held_reads_wait_for_the_release) {
    source_harness harness(repo);
    const ostrel::object_id head = id_of(repo, "HEAD");
    std::vector<std::string> order;
    auto read_commit = [&](const char* name) {
        harness.source->load_commit(
            head, [&order, name](const operation_result&, const commit&) { order.push_back(name); });
    };
    // Must come before the reads that are to wait: the three requests that follow are held, in
    // this order.
    harness.source->hold_reads();
    read_commit("commit");
    harness.source->load_tree(head, [&](const operation_result&, tree_data&&) { order.push_back("tree"); });
    harness.source->load_diff(
        id_of(repo, "HEAD~1"), head,
        [&](const operation_result&, std::vector<ostrel::diff_summary_entry>&&) { order.push_back("diff"); });
    harness.rescan();
    // The rescan has gone ahead of reads that were requested before it; had the hold let one
    // through, its name would be in the list by now.
    EXPECT_TRUE(order.empty());
    harness.source->release_reads();
    // Asked for after the release, yet it has to arrive last, which shows that the released reads
    // kept their places ahead of new ones.
    read_commit("after");
    ASSERT_TRUE(pump_until(harness.runner, [&] { return order.size() == 4; }));
    EXPECT_EQ(order, (std::vector<std::string>{"commit", "tree", "diff", "after"}));
}

TEST_F(source_test, commit_and_tag_reads_equal_cat_file) {
    source_harness harness(repo);
    harness.rescan();
    const ostrel::object_id head = id_of(repo, "HEAD");
    // For commits and annotated tags, cat-file -p prints headers, a blank line and the message,
    // which is the form that the two parsing helpers above rely on.
    const std::string git_commit = repo.git({"cat-file", "-p", "HEAD"});
    const std::string git_tag = repo.git({"cat-file", "-p", "v1"});

    bool commit_done = false;
    harness.source->load_commit(head, [&](const operation_result& result, const commit& read) {
        // Set before the assertions because a failing ASSERT returns from the callback at once.
        // The flag would then stay false and the pump would wait for a delivery that had already
        // come.
        commit_done = true;
        ASSERT_TRUE(result.success) << result.message;
        EXPECT_EQ(ostrel::to_hex(read.id), ostrel::to_hex(head));
        EXPECT_EQ(ostrel::to_hex(read.tree), header_value(git_commit, "tree"));
        ASSERT_EQ(read.parents.size(), 1u);
        EXPECT_EQ(ostrel::to_hex(read.parents[0]), header_value(git_commit, "parent"));
        EXPECT_EQ(person_line(read.author_name, read.author_email, read.author_time),
                  header_value(git_commit, "author"));
        EXPECT_EQ(person_line(read.committer_name, read.committer_email, read.committer_time),
                  header_value(git_commit, "committer"));
        // Compared whole, final newline included, unlike the tag's message further down.
        EXPECT_EQ(read.message, message_of(git_commit));
        EXPECT_FALSE(read.is_signed);
    });
    bool tag_done = false;
    harness.source->load_tag(id_of(repo, "v1"), [&](const operation_result& result, const tag_details& read) {
        tag_done = true;
        ASSERT_TRUE(result.success) << result.message;
        EXPECT_EQ(ostrel::to_hex(read.target), header_value(git_tag, "object"));
        EXPECT_EQ(read.target_type, ostrel::object_type::commit);
        EXPECT_EQ(read.name, "v1");
        EXPECT_EQ(person_line(read.tagger_name, read.tagger_email, read.tagger_time),
                  header_value(git_tag, "tagger"));
        // The tag's message is delivered without its last newline, so it is added back before
        // comparing with git's text.
        EXPECT_EQ(read.message + "\n", message_of(git_tag));
    });
    bool light_done = false;
    // A lightweight tag has no object, so its read is given the commit's id. It succeeds with
    // made-up details: the commit as target, a zero id, no name and no time. Callers can tell the
    // two sorts of tag apart by the zero id.
    harness.source->load_tag(head, [&](const operation_result& result, const tag_details& read) {
        light_done = true;
        EXPECT_TRUE(result.success);
        EXPECT_TRUE(ostrel::object_id_is_zero(read.id));
        EXPECT_EQ(ostrel::to_hex(read.target), ostrel::to_hex(head));
        EXPECT_EQ(read.target_type, ostrel::object_type::commit);
        EXPECT_EQ(read.name, "");
        EXPECT_EQ(read.tagger_time, 0);
    });
    ASSERT_TRUE(pump_until(harness.runner, [&] { return commit_done && tag_done && light_done; }));
}

TEST_F(source_test, reads_report_their_errors) {
    // Declared before the harness and so destroyed after it, which keeps the capture in place for
    // anything logged while the harness shuts down.
    test_support::log_capture log;
    source_harness harness(repo);
    harness.rescan();
    const std::string tree = repo.git({"rev-parse", "HEAD^{tree}"}).substr(0, 40);
    // A tree is the wrong type for both reads. For load_tag this matters because a commit id is
    // accepted there, as the test of lightweight tags shows.
    const ostrel::object_id tree_id = ostrel::object_id_from_hex(tree.data(), tree.data() + 40);
    ostrel::object_id missing{};
    // One byte is set so that the id is not the zero id, which has a meaning of its own in this
    // interface: find_object answers it with nothing found instead of an error.
    missing.bytes[0] = 0x12;
    std::vector<std::string> messages;
    auto on_commit = [&](const operation_result& result, const commit&) {
        messages.push_back(result.message);
    };
    auto on_tag = [&](const operation_result& result, const tag_details&) {
        messages.push_back(result.message);
    };
    harness.source->load_commit(tree_id, on_commit);
    harness.source->load_tag(tree_id, on_tag);
    harness.source->load_commit(missing, on_commit);
    // Reads are delivered in request order, so the position in the list tells which request a
    // message belongs to.
    ASSERT_TRUE(pump_until(harness.runner, [&] { return messages.size() == 3; }));
    EXPECT_EQ(messages[0], "Unable to load commit: not a commit");
    EXPECT_EQ(messages[1], "Unable to load tag: not a tag");
    // Searching backwards from position 0 finds the text only at the very start, so this is a
    // prefix test; the rest of the message is not fixed here.
    EXPECT_EQ(messages[2].rfind("Unable to load commit: Unable to find object", 0), 0u) << messages[2];
    // The engine's source location is for the log, not for the box the user reads.
    EXPECT_EQ(messages[2].find(".cpp:"), std::string::npos) << messages[2];
    // Polled instead of checked once, because the log line need not be there yet when the message
    // is delivered. It must repeat the user's message, add " at " and the place, and occur exactly
    // once.
    EXPECT_TRUE(pump_until(harness.runner, [&] {
        return log.count_starting_with(messages[2] + " at ") == 1;
    })) << "the log lacks where the read failed";
}

TEST_F(source_test, commit_without_committer_takes_the_author) {
    const std::string tree = repo.git({"rev-parse", "HEAD^{tree}"}).substr(0, 40);
    // Stored with --literally, as the text lacks the committer line that git's own commits have.
    // No ref points at the object, so the history the other tests read is unchanged.
    const std::string made = repo.git({"hash-object", "-t", "commit", "-w", "--literally", "--stdin"},
                                      "tree " + tree + "\nauthor Ann <ann@example.com> 1000 +0130\n\nbare\n");
    source_harness harness(repo);
    harness.rescan();
    bool done = false;
    harness.source->load_commit(ostrel::object_id_from_hex(made.data(), made.data() + 40),
                                [&](const operation_result& result, const commit& read) {
                                    done = true;
                                    ASSERT_TRUE(result.success) << result.message;
                                    EXPECT_EQ(read.committer_name, "Ann");
                                    EXPECT_EQ(read.committer_email, "ann@example.com");
                                    EXPECT_EQ(read.committer_time, read.author_time);
                                    // "+0130" is 1 * 60 + 30 = 90 minutes, so the zone is taken
                                    // over from the author together with the seconds.
                                    EXPECT_EQ(ostrel::packed_time_offset_minutes(read.committer_time), 90);
                                    EXPECT_TRUE(read.parents.empty());
                                });
    ASSERT_TRUE(pump_until(harness.runner, [&] { return done; }));
}

TEST_F(source_test, tree_read_equals_ls_tree) {
    source_harness harness(repo);
    harness.rescan();
    std::set<std::string> read_paths;
    bool done = false;
    harness.source->load_tree(id_of(repo, "HEAD~1"), [&](const operation_result& result, tree_data&& tree) {
        done = true;
        EXPECT_TRUE(result.success);
        // Nodes form a flat list in which each one stores its own name and the index of its
        // parent, negative at the top level. The path is built from the leaf up: "c.txt" becomes
        // "sub/c.txt" and then "dir/sub/c.txt".
        for (size_t i = 0; i < tree.nodes.size(); ++i) {
            std::string path = tree.nodes[i].name;
            for (int32_t parent = tree.nodes[i].parent; parent >= 0; parent = tree.nodes[parent].parent)
                path = std::string(tree.nodes[parent].name) + "/" + path;
            read_paths.insert(path);
        }
    });
    ASSERT_TRUE(pump_until(harness.runner, [&] { return done; }));
    // The -t option lists directories along with files, to match a node list that has entries for
    // both. HEAD~1 is read because it still has the nested dir/sub, which the second commit
    // removes. Comparing sets leaves the order of nodes open.
    const auto listed = test_support::split_lines(repo.git({"ls-tree", "-r", "-t", "--name-only", "HEAD~1"}));
    EXPECT_EQ(read_paths, std::set<std::string>(listed.begin(), listed.end()));
}

TEST_F(source_test, diff_read_equals_diff_tree_with_renames) {
    source_harness harness(repo);
    harness.rescan();
    std::vector<std::string> read;
    bool done = false;
    harness.source->load_diff(
        id_of(repo, "HEAD~1"), id_of(repo, "HEAD"),
        [&](const operation_result& result, std::vector<ostrel::diff_summary_entry>&& entries) {
            done = true;
            EXPECT_TRUE(result.success);
            for (const auto& entry : entries) {
                // Both paths are filled in and differ only for a rename. An added or deleted file
                // may have one of them empty, and a changed file has the same path twice.
                const bool renamed =
                    !entry.old_path.empty() && !entry.new_path.empty() && entry.old_path != entry.new_path;
                const char letter = renamed ? 'R' : entry.status_letter();
                std::string line(1, letter);
                if (letter == 'R')
                    line += "\t" + entry.old_path;
                // Writes the line as diff-tree does: letter, old path for a rename, then the new
                // path. A deletion has no new path and shows the old one, as in "D", a tab and
                // "dir/sub/c.txt".
                line += "\t" + (entry.new_path.empty() ? entry.old_path : entry.new_path);
                read.push_back(line);
            }
        });
    ASSERT_TRUE(pump_until(harness.runner, [&] { return done; }));
    // git prints a similarity score after R (R100); the engine's scores are its own, so only the
    // letter is compared.
    std::vector<std::string> expected;
    for (std::string line :
         test_support::split_lines(repo.git({"diff-tree", "-r", "-M", "--name-status", "HEAD~1", "HEAD"}))) {
        // Cuts the score by keeping everything from the first tab on: "R100", tab, "dir/b.txt"
        // becomes "R", tab, "dir/b.txt", with the new path left in place.
        if (line[0] == 'R')
            line = "R" + line.substr(line.find('\t'));
        expected.push_back(line);
    }
    // Both lists are sorted because the test promises nothing about the order in which the entries
    // are delivered.
    std::sort(read.begin(), read.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(read, expected);
}

TEST_F(source_test, diff_from_the_zero_id_lists_everything_as_added) {
    source_harness harness(repo);
    harness.rescan();
    std::vector<std::string> added;
    bool done = false;
    // The zero id stands for an empty old side, which is how a commit without parents can be shown
    // as a diff.
    harness.source->load_diff(
        ostrel::object_id{}, id_of(repo, "HEAD"),
        [&](const operation_result& result, std::vector<ostrel::diff_summary_entry>&& entries) {
            done = true;
            EXPECT_TRUE(result.success);
            for (const auto& entry : entries) {
                EXPECT_EQ(entry.status_letter(), 'A');
                added.push_back(entry.new_path);
            }
        });
    ASSERT_TRUE(pump_until(harness.runner, [&] { return done; }));
    std::sort(added.begin(), added.end());
    // Only the delivered paths need sorting: ls-tree -r already lists full paths in byte order,
    // the same order std::sort gives.
    EXPECT_EQ(added, test_support::split_lines(repo.git({"ls-tree", "-r", "--name-only", "HEAD"})));
}

TEST_F(source_test, cancel_after_the_run_suppresses_the_delivery) {
    source_harness harness(repo);
    harness.rescan();
    bool called = false;
    load_commit_operation* operation = harness.source->load_commit(
        id_of(repo, "HEAD"), [&](const operation_result&, const commit&) { called = true; });
    // The read has run once its delivery is queued.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Watches the queue without pumping it, so the finished read stays undelivered. Pumping here
    // would run the callback and leave nothing to cancel. The deadline keeps a read that never
    // finishes from hanging the test.
    while (harness.delivery.size() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    operation->cancel();
    bool later = false;
    // Serves as a marker: it is requested after the read, so once its callback has run, the
    // cancelled delivery's turn has passed and an unset flag means it was suppressed, not merely
    // late.
    harness.source->rescan(0, [&](const operation_result&, ostrel::repository_snapshot&&) { later = true; });
    ASSERT_TRUE(pump_until(harness.runner, [&] { return later; }));
    EXPECT_FALSE(called);
}

TEST_F(source_test, a_rescan_after_a_command_sees_it) {
    source_harness harness(repo);
    harness.rescan();
    bool finished = false;
    // The operation takes ownership of this object, so the test cannot ask it for the result
    // afterwards; the outcome is passed out through a reference to a local flag instead.
    struct events : run_command_events {
        explicit events(bool& flag) : done(flag) {}
        void started() override {}
        void output(const std::string&) override {}
        void finished(const operation_result& result) override {
            EXPECT_TRUE(result.success) << result.message;
            done = true;
        }
        bool& done;
    };
    harness.source->queue_command(std::make_unique<exec_operation>(
        std::vector<std::string>{"git", "tag", "made-by-command"}, std::vector<environment_variable>{},
        harness.settings, std::make_unique<events>(finished)));
    bool seen = false;
    bool rescanned = false;
    // Requested without waiting for the command. Seeing the new tag in the snapshot therefore
    // shows that the scan itself ran after the command, and the flag checked inside shows that the
    // deliveries kept the same order.
    harness.source->rescan(1, [&](const operation_result& result, ostrel::repository_snapshot&& snapshot) {
        EXPECT_TRUE(result.success);
        EXPECT_TRUE(finished) << "the command is delivered first";
        // Looks for the name anywhere in the ref's text, so the check does not depend on whether
        // tags are listed with a prefix. The flag gathers over all tags and stays set once one
        // matches.
        for (const ostrel::ref_entry& tag : snapshot.refs.tags)
            seen = seen || tag.name.to_string().find("made-by-command") != std::string::npos;
        rescanned = true;
    });
    ASSERT_TRUE(pump_until(harness.runner, [&] { return rescanned; }));
    EXPECT_TRUE(seen);
}

// These reads return their result directly, with no pumping. The result has two layers: ok() tells
// whether the read worked, and an empty value means that there is no such thing, which is not an
// error.
TEST_F(source_test, synchronous_reads) {
    source_harness harness(repo);
    harness.rescan();
    const ostrel::object_id head = id_of(repo, "HEAD");

    auto zero = harness.source->find_object(ostrel::object_id{}, ostrel::size_limit::object);
    ASSERT_TRUE(zero.ok());
    EXPECT_FALSE(zero.value().has_value());
    auto at_zero = harness.source->find_file_at_commit("a.txt", ostrel::object_id{});
    ASSERT_TRUE(at_zero.ok());
    EXPECT_FALSE(at_zero.value().has_value());

    auto file = harness.source->find_file_at_commit("dir/renamed.txt", head);
    // The order of the two conditions matters, as the value may be asked for only when the read
    // succeeded.
    ASSERT_TRUE(file.ok() && file.value().has_value());
    EXPECT_EQ(file.value()->content->bytes().to_string(), std::string(400, 'b') + "\n");
    // This path existed in the first commit and was renamed in the second, so finding it here
    // would mean the wrong commit's tree was searched.
    auto absent = harness.source->find_file_at_commit("dir/b.txt", head);
    ASSERT_TRUE(absent.ok());
    EXPECT_FALSE(absent.value().has_value());

    // Read from the working directory, which still holds what the second commit recorded for this
    // file.
    auto working = harness.source->read_working_file("a.txt", ostrel::size_limit::object);
    ASSERT_TRUE(working.ok() && working.value());
    EXPECT_EQ(working.value()->bytes().to_string(), "alpha\nbeta\ngamma\ndelta\n");
}

TEST_F(source_test, large_file_objects_are_read_only_by_object_name) {
    const std::string name(64, 'a');
    // The store files each object under its first four digits, two by two, so a name of 64 times
    // "a" lies in aa/aa.
    repo.write(".git/lfs/objects/aa/aa/" + name, "large content");
    // A real file at the place "../x" would reach from the objects directory, so an empty answer
    // for that name comes from refusing it and not from a file that happens to be absent.
    repo.write(".git/lfs/x", "outside the store");
    source_harness harness(repo);
    auto read = harness.source->read_lfs_object(name, ostrel::size_limit::object);
    ASSERT_TRUE(read.ok() && read.value());
    EXPECT_EQ(read.value()->bytes().to_string(), "large content");
    // Apart from the two paths, the list has a name of the right length in upper case and one that
    // is a digit short. The upper-case one matters where file names ignore case, since there it
    // would find the object written above.
    for (const std::string& bad :
         std::vector<std::string>{"../../x", "../x", std::string(64, 'A'), std::string(63, 'a')}) {
        auto refused = harness.source->read_lfs_object(bad, ostrel::size_limit::object);
        // A refused name is answered like an absent object, a successful read with a null value,
        // so callers have one case to handle.
        ASSERT_TRUE(refused.ok()) << bad;
        EXPECT_FALSE(refused.value()) << bad;
    }
}

// Uses a repository of its own instead of the shared fixture. The refusal comes when the source is
// created, so no read can be requested against names of the wrong length.
TEST(source_creation, refuses_a_sha256_repository) {
    git_repository repo({"--object-format=sha256"});
    git_process_settings settings;
    work_queue delivery;
    auto created = create_repository_source(test_support::location_of(repo), &settings, &delivery);
    ASSERT_FALSE(created.ok());
    EXPECT_NE(created.error().message.find("only repositories that use SHA-1 object names can be read"),
              std::string::npos)
        << created.error().message;
}

} // namespace
