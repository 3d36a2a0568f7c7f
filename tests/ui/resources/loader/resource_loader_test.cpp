/*
 * These tests drive the resource loader over real folders: layered reads, lookups, writes,
 * mounting and unmounting, and the listeners. Volumes are mounted in order of rising priority, so
 * a read tries the last mount first and falls back to earlier ones. The fixture's listener records
 * every call it gets, and take_calls drains that record, so tests drain it before the step they
 * examine. Asynchronous reads and scans end on the message loop, while setup that changes nothing
 * calls back at once.
 */
#include "ui/resources/loader/resource_loader.h"

#include "core/fs/async_file_system.h"
#include "core/fs/file.h"
#include "core/support/fifo_watchdog.h"
#include "core/text/inline_buffer.h"
#include "support/log_capture.h"
#include "ui/resources/loader/catalogue_resource_volume.h"
#include "ui/resources/support/resource_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <sys/stat.h>

namespace resources_test {
namespace {

using test_support::write_file;

// Two package folders mounted at "Packages/": "shipped" first (lower priority), "installed" last.
class two_mounts : public resource_fixture {
protected:
    // x.json is in both folders with different lengths, so size limits can tell the two apart;
    // y.json exists only in the lower one. The keymaps cover platform variants, a name that
    // differs in case, and the User package.
    void SetUp() override {
        write_file(dir / "shipped/Default/x.json", "low");
        write_file(dir / "shipped/Default/y.json", "only shipped");
        write_file(dir / "shipped/Default/Default.velvane-keymap", "k");
        write_file(dir / "shipped/Default/Default (Linux).velvane-keymap", "k");
        write_file(dir / "shipped/Default/Default (OSX).velvane-keymap", "k");
        write_file(dir / "shipped/Other/DEFAULT.velvane-keymap", "k");
        write_file(dir / "installed/Default/x.json", "high and longer");
        write_file(dir / "installed/Alpha/z.json", "z");
        write_file(dir / "installed/Zeta/Default.velvane-keymap", "k");
        write_file(dir / "installed/User/Default.velvane-keymap", "k");
        write_file(dir / "installed/User/Default (Linux).velvane-keymap", "k");
        specs = {{"Packages/", dir / "shipped", {}}, {"Packages/", dir / "installed", {}}};
        mount(specs);
        // Each test starts with an empty record, free of the additions of this first load.
        take_calls();
    }

    std::vector<volume_spec> specs;
};

TEST_F(two_mounts, later_mount_wins_and_a_failed_read_falls_through) {
    EXPECT_EQ(read("Packages/Default/x.json"), "high and longer");
    // The installed copy has 15 bytes and exceeds the limit of 5, so the shipped one with 3 bytes
    // is read. With a limit of 2 neither fits.
    EXPECT_EQ(read("Packages/Default/x.json", 5), "low"); // too large above: looks missing
    EXPECT_EQ(read("Packages/Default/x.json", 2), "<none>");
    EXPECT_EQ(read("Packages/Default/y.json"), "only shipped");
    // No volume is mounted under this prefix.
    EXPECT_EQ(read("Cache/x.json"), "<none>");

    std::vector<std::string> results(3);
    loader.read_file_async("Packages/Default/x.json", std::make_unique<capture_read>(&results[0]), 1 << 20);
    loader.read_file_async("Packages/Default/x.json", std::make_unique<capture_read>(&results[1]), 5);
    loader.read_file_async("Packages/Nowhere/x.json", std::make_unique<capture_read>(&results[2]), 100);
    EXPECT_EQ(results[2], "<none>"); // both phases ran before the call returned
    ASSERT_TRUE(pump_until([&] { return !results[0].empty() && !results[1].empty(); }));
    EXPECT_EQ(results[0], "high and longer");
    EXPECT_EQ(results[1], "low");

    // A file that vanished from disk behind the mirror falls through as well.
    std::filesystem::remove(dir / "installed/Default/x.json");
    // No rescan has run, so the mirror still lists the installed copy. The read finds it gone and
    // goes on to the shipped one.
    EXPECT_EQ(read("Packages/Default/x.json"), "low");
}

// Keeps the failure of the main-thread phase.
class failure_capture final : public read_file_callback {
public:
    // The optional belongs to the test and must outlive the read. Being empty until the callback
    // runs, it tells a read still under way from one that ended with read_failure::none.
    explicit failure_capture(std::optional<read_failure>* result) : result_(result) {}
    void file_read(substring, const char*, uint64_t) override {}
    void main_file_read(substring, const char*, uint64_t) override { *result_ = failure(); }

private:
    std::optional<read_failure>* result_;
};

// Both reads say why nothing came: the mount that has something of the path decides, a FIFO is
// refused without waiting for a writer, and a folder of the name is no file either.
TEST_F(two_mounts, a_failed_read_says_why) {
    ASSERT_EQ(mkfifo((dir / "installed/Default/fifo.json").c_str(), 0600), 0);
    // This FIFO has the name of a file that exists only in the shipped folder, so the read must be
    // refused here and then carry on below.
    ASSERT_EQ(mkfifo((dir / "installed/Default/y.json").c_str(), 0600), 0);
    std::filesystem::create_directories(dir / "installed/Default/folder.json");
    // Brings the new entries into the mirror, so that the reads meet them as known names and not
    // as missing ones.
    rescan_all();
    // Both guards are named locals, so they live until the end of the test and cover every read in
    // the loop; unnamed temporaries would be destroyed at once.
    const fifo_watchdog fifo_unblocker(dir / "installed/Default/fifo.json");
    const fifo_watchdog shadow_unblocker(dir / "installed/Default/y.json");
    const struct {
        const char* path;
        uint64_t limit;
        read_failure expected;
    } cases[] = {
        {"Packages/Default/x.json", 100, read_failure::none},
        {"Packages/Default/missing.json", 100, read_failure::not_found},
        {"Cache/x.json", 100, read_failure::not_found},
        {"Packages/Default/fifo.json", 100, read_failure::not_a_regular_file},
        {"Packages/Default/folder.json", 100, read_failure::not_a_regular_file},
        {"Packages/Default/x.json", 2, read_failure::too_large},
        // The FIFO refused above, the shipped file below still reads.
        {"Packages/Default/y.json", 100, read_failure::none},
    };
    // Each row goes through the blocking and the asynchronous read, which must give the same
    // reason. For x.json with a limit of 2 both copies are too long, 15 and 3 bytes, so the answer
    // is too_large and not not_found.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " limit " + std::to_string(c.limit));
        inline_buffer bytes;
        EXPECT_EQ(loader.try_read_file(c.path, bytes, c.limit), c.expected);
        std::optional<read_failure> failure;
        loader.read_file_async(c.path, std::make_unique<failure_capture>(&failure), c.limit);
        ASSERT_TRUE(pump_until([&] { return failure.has_value(); }));
        EXPECT_EQ(*failure, c.expected);
    }
}

TEST_F(two_mounts, find_resources_lists_each_path_once_where_it_first_appears_with_the_latest_stats) {
    // x.json holds the place it has in the shipped mount but shows the 15 bytes of the installed
    // copy. z.json exists only in the later mount and follows.
    EXPECT_EQ(find_resources("*.json"),
              (std::vector<std::string>{"Packages/Default/x.json 15", "Packages/Default/y.json 12",
                                        "Packages/Alpha/z.json 1"}));
    EXPECT_EQ(find_resources("x.json"), (std::vector<std::string>{"Packages/Default/x.json 15"}));
    file_info info;
    ASSERT_TRUE(loader.stat("Packages/Default/x.json", info));
    EXPECT_EQ(info.size, 15);
    EXPECT_TRUE(loader.exists("Packages/Default/y.json"));
    // The volume passed in does not count as a place to find the file. x.json is also in the
    // shipped mount, so it still exists; y.json is in no mount but the one passed.
    EXPECT_TRUE(loader.exists("Packages/Default/x.json", loader.mounts()[1].volume.get()));
    EXPECT_FALSE(loader.exists("Packages/Default/y.json", loader.mounts()[0].volume.get()));
}

TEST_F(two_mounts, find_resource_gives_the_layered_load_order) {
    // Default comes first and User last, with other packages between. The Linux variant follows
    // the plain file of its package, and the OSX one is left out. The file in Other is not listed
    // because its name differs in case, and the user's Linux variant appears only when the second
    // argument is true.
    EXPECT_EQ(find_resource("Default.velvane-keymap"),
              (std::vector<std::string>{"Packages/Default/Default.velvane-keymap",
                                        "Packages/Default/Default (Linux).velvane-keymap",
                                        "Packages/Zeta/Default.velvane-keymap",
                                        "Packages/User/Default.velvane-keymap"}));
    // A kept user variant goes before the user's own file, which stays last.
    EXPECT_EQ(find_resource("Default.velvane-keymap", true),
              (std::vector<std::string>{
                  "Packages/Default/Default.velvane-keymap",
                  "Packages/Default/Default (Linux).velvane-keymap", "Packages/Zeta/Default.velvane-keymap",
                  "Packages/User/Default (Linux).velvane-keymap", "Packages/User/Default.velvane-keymap"}));
    // The whole file name is needed; the part before the extension finds nothing.
    EXPECT_TRUE(find_resource("Default").empty());
    EXPECT_TRUE(find_resource("Missing.velvane-keymap").empty());
}

TEST_F(two_mounts, mounting_the_same_folders_again_is_silent_and_calls_back_at_once) {
    bool done = false;
    const resource_volume* first = loader.mounts()[0].volume.get();
    loader.setup_volumes(specs, std::make_unique<scanned_flag>(&done));
    // Checked without pumping the loop, which shows that the callback ran inside setup_volumes.
    EXPECT_TRUE(done);
    // An equal spec keeps the volume object it already had, so nothing is scanned again.
    EXPECT_EQ(loader.mounts()[0].volume.get(), first);
    pump_until_idle();
    EXPECT_TRUE(take_calls().empty());
}

TEST_F(two_mounts, unmounting_reports_modified_where_another_volume_keeps_the_path) {
    // Leaving a spec out of the list unmounts its volume. The call takes a null callback, and its
    // report is complete when it returns.
    loader.setup_volumes({specs[0]}, nullptr);
    // One batch covers the whole unmount. The shipped folder still has x.json, so for listeners
    // its content changed; the other four files exist nowhere else and are removed.
    const std::vector<std::string> expected = {"begin",
                                               "modified Packages/Default/x.json",
                                               "removed Packages/Alpha/z.json",
                                               "removed Packages/Zeta/Default.velvane-keymap",
                                               "removed Packages/User/Default (Linux).velvane-keymap",
                                               "removed Packages/User/Default.velvane-keymap",
                                               "end"};
    EXPECT_EQ(take_calls(), expected);
    EXPECT_EQ(read("Packages/Default/x.json"), "low");
}

TEST_F(two_mounts, an_unmounted_volume_kept_alive_by_a_read_reports_nothing) {
    // A read in flight holds the volume as this does.
    SP<resource_volume> held = loader.mounts()[1].volume;
    loader.setup_volumes({specs[0]}, nullptr);
    // Drops the report of the unmount itself, so that anything recorded afterwards would come from
    // the held volume.
    take_calls();
    write_file(dir / "installed/Alpha/late.json", "{}");
    // The rescan is asked of the volume directly, since the loader no longer lists it. The wait
    // below uses its own mirror for the same reason.
    held->rescan();
    ASSERT_TRUE(pump_until([&] { return !dynamic_cast<catalogue_resource_volume&>(*held).mirror().busy(); }));
    EXPECT_TRUE(take_calls().empty());
    EXPECT_TRUE(find_resources("late.json").empty());
}

TEST_F(resource_fixture, a_listener_may_unmount_the_volume_whose_batch_it_is_told) {
    write_file(dir / "p/Default/seed.txt", "");
    mount({{"Packages/", dir / "p", {}}});
    // This reference keeps the mirror alive after the listener has unmounted its volume, so that
    // the wait below can still ask whether it is busy.
    SP<catalogue> mirror(&dynamic_cast<catalogue_resource_volume&>(*loader.mounts()[0].volume).mirror());
    // The guard lets only a call that still finds mounts unmount them; one that arrives afterwards
    // does nothing.
    loader.add_change_listener(this, std::make_unique<immediate_change_listener>("*.txt", [&](substring) {
                                   if (!loader.mounts().empty())
                                       loader.setup_volumes({}, nullptr);
                               }));
    take_calls();
    write_file(dir / "p/Default/a.txt", "a");
    write_file(dir / "p/Default/b.txt", "b");
    loader.mounts()[0].volume->rescan();
    ASSERT_TRUE(pump_until([&] { return !mirror->busy(); }));
    EXPECT_TRUE(loader.mounts().empty());
    // The root's empty batch may come before or after.
    std::vector<std::string> told = take_calls();
    // Takes out a begin directly followed by its end, so that the position of an empty batch does
    // not matter. Comparing i + 1 with the size also holds for an empty list, where size() - 1
    // would wrap around.
    for (size_t i = 0; i + 1 < told.size(); ++i) {
        if (told[i] == "begin" && told[i + 1] == "end")
            told.erase(told.begin() + i, told.begin() + i + 2);
    }
    // The unmount happens inside the first addition, so its batch is nested in the open one. After
    // it neither the addition of b.txt nor the outer end is told. b.txt is still reported as
    // removed, because the mirror already held it.
    const std::vector<std::string> expected = {"begin",
                                               "added Packages/Default/a.txt",
                                               "begin",
                                               "removed Packages/Default/a.txt",
                                               "removed Packages/Default/b.txt",
                                               "removed Packages/Default/seed.txt",
                                               "end"};
    EXPECT_EQ(told, expected);
}

TEST_F(two_mounts, writes_and_real_paths_stay_inside_the_volumes) {
    const std::string evil = dir / "evil.txt";
    // The paths step out with "..", contain an empty segment or end in a slash with no file name.
    // Writing, creating a folder and resolving to a real path must each refuse all four.
    for (const char* path :
         {"Packages/../evil.txt", "Packages/User/../../evil.txt", "Packages//evil.txt", "Packages/User/"}) {
        EXPECT_FALSE(loader.write_file(path, "x", 1, 0)) << path;
        EXPECT_FALSE(loader.create_directory(path, true)) << path;
        inline_buffer real;
        EXPECT_FALSE(loader.real_path(path, real)) << path;
    }
    // Looks at the disk itself, so a call that returned false but still wrote the file would be
    // caught.
    EXPECT_FALSE(std::filesystem::exists(evil));

    // Both folders are mounted under Packages/, and a new file goes to the last mount, the
    // installed folder.
    EXPECT_TRUE(loader.write_file("Packages/User/new.json", "{}", 2, 2));
    EXPECT_EQ(test_support::read_file(dir / "installed/User/new.json"), "{}");
    // Neither deep nor er exists beforehand, so the call has to create both levels.
    EXPECT_TRUE(loader.create_directory("Packages/User/deep/er", true));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "installed/User/deep/er"));

    // An existing file maps to the volume that has it; a new one to the highest priority.
    inline_buffer existing;
    ASSERT_TRUE(loader.real_path("Packages/Default/y.json", existing));
    EXPECT_EQ(existing.str(), dir / "shipped/Default/y.json");
    inline_buffer fresh;
    ASSERT_TRUE(loader.real_path("Packages/Default/fresh.json", fresh));
    EXPECT_EQ(fresh.str(), dir / "installed/Default/fresh.json");
}

TEST_F(two_mounts, an_archive_that_cannot_be_read_mounts_empty) {
    write_file(dir / "archives/Extra.velvane-package", "PK not really");
    std::vector<volume_spec> more = specs;
    // The two folder specs are unchanged and stay mounted without a report, so any call recorded
    // comes from the archive.
    more.push_back({"Packages/Extra/", dir / "archives/Extra.velvane-package", {}});
    mount(more);
    // The raw calls are compared here, since the archive still gives a batch, though an empty one.
    EXPECT_EQ(take_calls(), (std::vector<std::string>{"begin", "end"}));
    EXPECT_EQ(read("Packages/Extra/anything"), "<none>");
    EXPECT_EQ(find_resources("*.json").size(), 3u);
}

// Counts its own destruction and the batches it is told of.
class counted_listener final : public resource_change_listener {
public:
    // The counter belongs to the test, as it has to be readable after the listener is gone.
    explicit counted_listener(int* destroyed) : destroyed_(destroyed) {}
    ~counted_listener() override { ++*destroyed_; }
    void begin_changes() override { ++batches; }
    void end_changes() override {}
    void file_modified(substring) override {}
    void file_added(substring) override {}
    void file_removed(substring) override {}
    int batches = 0;

private:
    int* destroyed_;
};

TEST_F(resource_fixture, removal_deletes_the_listeners_the_loader_owns_and_no_other) {
    int owned_destroyed = 0;
    int self_destroyed = 0;
    int owner = 0;
    // Passing a unique_ptr hands the listener to the loader, while passing a reference, as for
    // self below, leaves it with the caller. The address of owner serves only as a key.
    loader.add_change_listener(&owner, std::make_unique<counted_listener>(&owned_destroyed));
    {
        // The inner block ends this object's life at a known point, so its count must be 0 after
        // removal and 1 after the block.
        counted_listener self(&self_destroyed);
        loader.add_change_listener(&self, self);
        // Sends only the opening call, which is enough to show that the listener is registered.
        loader.notify_begin_changes();
        EXPECT_EQ(self.batches, 1);
        // Either removal leaves a listener the loader only points at to its owner.
        loader.remove_change_listeners(&self);
        EXPECT_EQ(self_destroyed, 0);
    }
    EXPECT_EQ(self_destroyed, 1);
    // Either removal deletes what the loader owns.
    loader.remove_change_listener(&owner);
    EXPECT_EQ(owned_destroyed, 1);
}

TEST_F(resource_fixture, a_missing_folder_mounts_empty_and_still_loads) {
    // The folder does not exist, yet the mount completes and is kept with no files in it.
    mount({{"Packages/", dir / "absent", {}}});
    EXPECT_TRUE(find_resources("").empty());
    EXPECT_TRUE(batches(take_calls()).empty());
    // Created later, it is picked up by the next rescan.
    write_file(dir / "absent/Default/a.txt", "a");
    rescan_all();
    // An empty pattern matches every file.
    EXPECT_EQ(find_resources(""), (std::vector<std::string>{"Packages/Default/a.txt 1"}));
}

TEST_F(resource_fixture, a_loader_destroyed_while_its_volumes_load_is_not_called_back) {
    write_file(dir / "p/Default/a.txt", "a");
    bool scanned = false;
    SP<resource_volume> kept;
    {
        // A separate loader with a scope of its own, so it can be destroyed while its first scan
        // is still running; the loop is not pumped inside the block.
        resource_loader early(files, package_order, ".velvane-package");
        early.add_change_listener(this, std::make_unique<recording_listener>(&calls));
        early.setup_volumes({{"Packages/", dir / "p", {}}}, std::make_unique<scanned_flag>(&scanned));
        // Keeps the volume alive beyond its loader, so that the scan can finish with nobody left
        // to tell.
        kept = early.mounts()[0].volume;
    }
    auto* volume = dynamic_cast<catalogue_resource_volume*>(kept.get());
    // Lets the scan run to its end first; otherwise the checks below would hold merely because
    // nothing had happened yet.
    ASSERT_TRUE(pump_until([&] { return !volume->mirror().busy(); }));
    EXPECT_FALSE(scanned);
    EXPECT_TRUE(calls.empty());
}

TEST_F(resource_fixture, a_coalesced_listener_calls_once_per_batch) {
    write_file(dir / "p/Default/seed.txt", "");
    mount({{"Packages/", dir / "p", {}}});
    int called = 0;
    int other = 0;
    // The address of the counter is also the key under which the listener is removed later.
    loader.add_coalesced_listener(&called, "*.json", [&] { ++called; });
    loader.add_coalesced_listener(&other, "*.png", [&] { ++other; });
    for (int i = 0; i < 50; ++i)
        write_file(dir / ("p/Default/f" + std::to_string(i) + ".json"), "{}");
    rescan_all();
    // The 50 files are in one folder and found by one rescan, so they form one batch and cause one
    // call. The batch has no .png file, so the other listener is not called.
    EXPECT_EQ(called, 1);
    EXPECT_EQ(other, 0);
    loader.remove_change_listeners(&called);
    write_file(dir / "p/Default/late.json", "{}");
    rescan_all();
    // late.json matches the pattern, so the count would be 2 if the listener were still
    // registered.
    EXPECT_EQ(called, 1);
}

} // namespace
} // namespace resources_test
