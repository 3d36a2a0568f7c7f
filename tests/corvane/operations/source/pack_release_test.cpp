// When the source releases its pack mappings, on a manual clock: 10000 ms after the last
// operation while focused, 50 ms while unfocused or after losing focus, never while a request is
// under way; zero ids never open the packs again.
#include "corvane/operations/source/pack_release.h"

#include "source_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

using test_support::git_repository;
using test_support::id_of;
using test_support::pump_until;
using test_support::source_harness;

// The resident kilobytes of this process's mappings of the pack files under `folder`.
long resident_pack_kb(const std::string& folder) {
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool in_pack = false;
    long total = 0;
    while (std::getline(smaps, line)) {
        if (line.find('-') == 8 || (line.size() > 12 && line[12] == '-'))
            in_pack =
                line.find(folder + "/.git/objects/pack/") != std::string::npos && line.ends_with(".pack");
        else if (in_pack && line.rfind("Rss:", 0) == 0)
            total += std::atol(line.c_str() + 4);
    }
    return total;
}

class pack_release_test : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        shared = new git_repository();
        shared->write("a.txt", "packed\n");
        shared->commit_all("one");
        shared->git({"gc", "-q"});
    }
    static void TearDownTestSuite() {
        delete shared;
        shared = nullptr;
    }
    void SetUp() override {
        harness = std::make_unique<source_harness>(repo, clock);
        harness->rescan();
        // Start from released packs and nothing pending. The rescan's thread arms the release after
        // its delivery, so the arming may come after the first step of the clock: step until it has.
        ASSERT_TRUE(pump_until(harness->runner, [&] {
            advance(pack_release_unfocused_ms);
            return source().packs_released() && !source().pack_release_pending();
        }));
        ASSERT_FALSE(source().pack_release_pending());
    }

    ostrel_repository_source& source() { return *harness->source; }
    void advance(int64_t ms) {
        clock.advance(ms);
        harness->runner.run_until_idle();
    }
    // Reads the commit (opening the packs) and waits until its release is armed.
    void read_commit() {
        bool done = false;
        source().load_commit(id_of(repo, "HEAD"), [&](const operation_result& result, const commit&) {
            EXPECT_TRUE(result.success) << result.message;
            done = true;
        });
        ASSERT_TRUE(pump_until(harness->runner, [&] { return done && source().pack_release_pending(); }));
        ASSERT_FALSE(source().packs_released());
    }

    static git_repository* shared;
    git_repository& repo = *shared;
    manual_tick_clock clock;
    std::unique_ptr<source_harness> harness;
};

git_repository* pack_release_test::shared = nullptr;

TEST_F(pack_release_test, unfocused_releases_after_50_ms) {
    read_commit();
    advance(49);
    EXPECT_FALSE(source().packs_released());
    advance(1);
    EXPECT_TRUE(source().packs_released());
    EXPECT_FALSE(source().pack_release_pending());
}

TEST_F(pack_release_test, focused_releases_after_10000_ms) {
    source().input_focus_gained();
    read_commit();
    advance(9999);
    EXPECT_FALSE(source().packs_released());
    advance(1);
    EXPECT_TRUE(source().packs_released());
}

TEST_F(pack_release_test, losing_focus_brings_the_release_forward) {
    source().input_focus_gained();
    read_commit();
    advance(5000);
    source().input_focus_lost();
    advance(49);
    EXPECT_FALSE(source().packs_released());
    advance(1);
    EXPECT_TRUE(source().packs_released());
    // Nothing pending now: losing focus again arms nothing.
    source().input_focus_lost();
    EXPECT_FALSE(source().pack_release_pending());
}

TEST_F(pack_release_test, a_request_cancels_the_pending_release) {
    source().input_focus_gained();
    read_commit();
    advance(9000);
    bool delivered = false;
    // Queuing cancels at once; the operation's end arms a new 10000 ms release.
    source().load_tree(id_of(repo, "HEAD"), [&](const operation_result&, tree_data&&) { delivered = true; });
    ASSERT_TRUE(pump_until(harness->runner, [&] { return delivered && source().pack_release_pending(); }));
    advance(1000);
    EXPECT_FALSE(source().packs_released());
    advance(9000);
    EXPECT_TRUE(source().packs_released());
}

// While focused the mapping stays open for the next read, but soon after the last operation none
// of the pages it touched stay resident.
TEST_F(pack_release_test, focused_keeps_the_mapping_but_drops_its_pages_after_50_ms) {
    source().input_focus_gained();
    bool delivered = false;
    source().load_tree(id_of(repo, "HEAD"), [&](const operation_result& result, tree_data&& tree) {
        EXPECT_TRUE(result.success) << result.message;
        EXPECT_EQ(tree.nodes.size(), 1u);
        delivered = true;
    });
    ASSERT_TRUE(pump_until(harness->runner, [&] { return delivered && source().pack_release_pending(); }));
    ASSERT_GT(resident_pack_kb(repo.path()), 0);
    advance(pack_release_unfocused_ms);
    ASSERT_FALSE(source().packs_released());
    EXPECT_EQ(resident_pack_kb(repo.path()), 0);
    // The mapping still answers: the next read finds the objects again.
    const auto again = source().find_object(id_of(repo, "HEAD"), ostrel::size_limit::object);
    ASSERT_TRUE(again.ok() && again.value().has_value());
}

TEST_F(pack_release_test, zero_ids_never_touch_the_store) {
    const auto zero = source().find_object(ostrel::object_id{}, ostrel::size_limit::object);
    const auto at_zero = source().find_file_at_commit("a.txt", ostrel::object_id{});
    ASSERT_TRUE(zero.ok() && at_zero.ok());
    EXPECT_FALSE(zero.value().has_value() || at_zero.value().has_value());
    EXPECT_TRUE(source().packs_released()) << "a lookup would have opened the packs again";
    const auto real = source().find_object(id_of(repo, "HEAD"), ostrel::size_limit::object);
    ASSERT_TRUE(real.ok() && real.value().has_value());
    EXPECT_FALSE(source().packs_released());
}

} // namespace
