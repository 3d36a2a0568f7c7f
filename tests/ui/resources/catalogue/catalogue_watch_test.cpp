// The catalogue kept current by the real directory watch: disk changes reach the loader's
// listeners without any rescan asked for.
#include "platform/px_watch.h"
#include "ui/resources/support/resource_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace resources_test {
namespace {

using test_support::write_file;
namespace fs = std::filesystem;

// The same kind of edits as under an explicit rescan, but here the watch has to notice them. Tests
// write, call settle and then compare.
class watched_packages : public resource_fixture {
protected:
    // Starts a watch with an empty callback just to learn whether this build has one. A null
    // handle skips the test, since nothing would then report the edits.
    void SetUp() override {
        px_watch_t* probe = px_watch_directory(
            dir.path().c_str(), false, &files, [](const char*, int, void*) {}, nullptr);
        if (!probe)
            GTEST_SKIP() << "waits for the inotify watcher behind px_watch_directory";
        // The probe is stopped at once, so that only the mount's own watch is running during the
        // test.
        px_watch_stop(probe);
    }

    // Lets the watch read the disk's events, waits out its 100 ms window, and lets the rescans it
    // asks for finish.
    void settle() {
        // The order matters: the first pump takes in the events and opens the window, the clock is
        // moved to its end, and the second pump lets the timer fire.
        px_pump_message_loop(0);
        clock.advance(100);
        px_pump_message_loop(0);
        pump_until_idle();
    }
};

TEST_F(watched_packages, disk_edits_arrive_as_batches_with_additions_last) {
    write_file(dir / "p/Default/a.txt", "a");
    write_file(dir / "p/Default/b.txt", "b");
    write_file(dir / "p/Default/readme.txt", "r");
    write_file(dir / "p/Default/sub/c.txt", "c");
    mount({{"Packages/", dir / "p", {}}});
    // Settling before the drain keeps late events of the setup out of the comparison.
    settle();
    take_calls();

    write_file(dir / "p/Default/0.txt", "new");
    write_file(dir / "p/Default/a.txt", "longer now");
    fs::remove(dir / "p/Default/b.txt");
    fs::rename(dir / "p/Default/readme.txt", dir / "p/Default/README.txt");
    fs::rename(dir / "p/Default/sub/c.txt", dir / "p/Default/sub/e.txt");
    write_file(dir / "p/Default/fresh/f.txt", "f");
    settle();
    // Byte order would put README.txt before a.txt. It is expected after b.txt, where its old name
    // readme.txt stands.
    EXPECT_EQ(batches(take_calls()),
              (std::vector<std::vector<std::string>>{
                  {"added Packages/Default/fresh/f.txt"},
                  {"modified Packages/Default/a.txt", "removed Packages/Default/b.txt",
                   "modified Packages/Default/README.txt", "added Packages/Default/0.txt"},
                  {"removed Packages/Default/sub/c.txt", "added Packages/Default/sub/e.txt"},
              }));
    EXPECT_EQ(read("Packages/Default/README.txt"), "r");
}

TEST_F(watched_packages, fifty_changes_make_one_coalesced_call) {
    write_file(dir / "p/Default/seed.json", "{}");
    mount({{"Packages/", dir / "p", {}}});
    settle();
    int called = 0;
    // Added after the first load has settled, so seed.json does not count as a call.
    loader.add_coalesced_listener(&called, "*.json", [&] { ++called; });
    for (int i = 0; i < 50; ++i)
        write_file(dir / ("p/Default/f" + std::to_string(i) + ".json"), "{}");
    settle();
    // All 50 files are written before the loop is pumped, so they fall into one window and one
    // batch.
    EXPECT_EQ(called, 1);
    // The 50 new files and the seed.
    EXPECT_EQ(find_resources("*.json").size(), 51u);
}

TEST_F(watched_packages, an_inside_link_stays_an_empty_alias_until_it_is_made_a_folder) {
    write_file(dir / "p/Default/a.txt", "a");
    fs::create_directory_symlink(dir / "p/Default", dir / "p/Mirror");
    mount({{"Packages/", dir / "p", {}}});
    settle();
    EXPECT_EQ(find_resources("*.txt"), (std::vector<std::string>{"Packages/Default/a.txt 1"}));
    take_calls();

    // A change inside the link's target is reported once, under its real path.
    write_file(dir / "p/Default/b.txt", "b");
    settle();
    EXPECT_EQ(batches(take_calls()),
              (std::vector<std::vector<std::string>>{{"added Packages/Default/b.txt"}}));

    // Removes only the link; a.txt and b.txt stay in Default and are not reported.
    fs::remove(dir / "p/Mirror");
    write_file(dir / "p/Mirror/m.txt", "m");
    settle();
    EXPECT_EQ(batches(take_calls()),
              (std::vector<std::vector<std::string>>{{"added Packages/Mirror/m.txt"}}));
}

} // namespace
} // namespace resources_test
