/*
 * These tests write a small tree to disk, have a catalogue mirror it, change the tree and compare
 * what the mirror reports with exact text. Most mount the tree through the fixture's loader, so a
 * change travels from the disk through a rescan to the recording listener; the directory cap test
 * builds a catalogue directly. The recorded calls build up until take_calls drains them, so a test
 * drains the first load before making its edits. Scans finish on the message loop, which has to be
 * pumped before results are checked.
 */
#include "ui/resources/catalogue/catalogue.h"

#include "core/text/inline_buffer.h"
#include "support/log_capture.h"
#include "ui/resources/loader/catalogue_resource_volume.h"
#include "ui/resources/support/resource_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace resources_test {
namespace {

using test_support::write_file;
namespace fs = std::filesystem;

class catalogue_volume : public resource_fixture {
protected:
    // Call this after the initial files are written, so that the first load finds them. The file
    // p/Default/a.txt on disk is then known as Packages/Default/a.txt.
    void mount_packages() { mount({{"Packages/", dir / "p", {}}}); }
};

TEST_F(catalogue_volume, the_first_load_adds_every_file_and_lists_files_before_subfolders) {
    write_file(dir / "p/Default/b.txt", "b");
    write_file(dir / "p/Default/a.txt", "a");
    write_file(dir / "p/Default/sub/c.txt", "c");
    write_file(dir / "p/Alpha/d.txt", "d");
    write_file(dir / "p/top.txt", "t");
    mount_packages();
    // Each folder that holds files itself gives one batch. The files of Default and those of
    // Default/sub therefore arrive separately, and a.txt comes before b.txt although it was
    // written later.
    EXPECT_EQ(batches(take_calls()), (std::vector<std::vector<std::string>>{
                                         {"added Packages/Alpha/d.txt"},
                                         {"added Packages/Default/a.txt", "added Packages/Default/b.txt"},
                                         {"added Packages/Default/sub/c.txt"},
                                         {"added Packages/top.txt"},
                                     }));
    // The number after each path is the file's size in bytes. Default comes before Alpha here, so
    // subfolders follow the package order and not the alphabet.
    EXPECT_EQ(find_resources("*.txt"),
              (std::vector<std::string>{"Packages/top.txt 1", "Packages/Default/a.txt 1",
                                        "Packages/Default/b.txt 1", "Packages/Default/sub/c.txt 1",
                                        "Packages/Alpha/d.txt 1"}));
    EXPECT_EQ(find_resources("b.txt"), (std::vector<std::string>{"Packages/Default/b.txt 1"}));
    // Patterns match without regard to case, and the result carries the spelling found on disk.
    EXPECT_EQ(find_resources("B.TXT"), (std::vector<std::string>{"Packages/Default/b.txt 1"}));
}

TEST_F(catalogue_volume, edits_on_disk_arrive_as_batches_with_additions_last) {
    write_file(dir / "p/Default/a.txt", "a");
    write_file(dir / "p/Default/b.txt", "b");
    write_file(dir / "p/Default/sub/c.txt", "c");
    write_file(dir / "p/Default/gone/g.txt", "g");
    mount_packages();
    // Drops the additions of the first load, so the comparison below sees the edits alone.
    take_calls();

    write_file(dir / "p/Default/0.txt", "new, first by name");
    // The file grows from 1 byte to 10, so the edit shows in its size and not just in its
    // timestamp.
    write_file(dir / "p/Default/a.txt", "longer now");
    fs::remove(dir / "p/Default/b.txt");
    // A rename to a different name is expected as a removal and an addition within the folder's
    // one batch.
    fs::rename(dir / "p/Default/sub/c.txt", dir / "p/Default/sub/e.txt");
    fs::remove_all(dir / "p/Default/gone");
    write_file(dir / "p/Default/fresh/f.txt", "f");
    rescan_all();
    // The file of the deleted folder is reported in the batch of its parent, Default, ahead of the
    // parent's own files. 0.txt sorts first by name but still comes last, because additions follow
    // modifications and removals.
    EXPECT_EQ(batches(take_calls()),
              (std::vector<std::vector<std::string>>{
                  {"added Packages/Default/fresh/f.txt"},
                  {"removed Packages/Default/gone/g.txt", "modified Packages/Default/a.txt",
                   "removed Packages/Default/b.txt", "added Packages/Default/0.txt"},
                  {"removed Packages/Default/sub/c.txt", "added Packages/Default/sub/e.txt"},
              }));
    EXPECT_EQ(read("Packages/Default/a.txt"), "longer now");
    EXPECT_EQ(read("Packages/Default/gone/g.txt"), "<none>");

    // Nothing changed: nothing reported.
    rescan_all();
    EXPECT_TRUE(batches(take_calls()).empty());
}

// Reads each changed file back through the loader while it is being told of the change.
class reading_listener final : public resource_change_listener {
public:
    reading_listener(resource_loader& loader, std::vector<std::string>& reads)
        : loader_(loader), reads_(reads) {}
    void begin_changes() override {}
    void end_changes() override {}
    void file_modified(substring path) override { record("modified", path); }
    void file_added(substring path) override { record("added", path); }
    void file_removed(substring path) override { record("removed", path); }

private:
    void record(const char* kind, substring path) {
        inline_buffer out;
        const bool found = loader_.read_file(path, out, 1 << 20);
        reads_.push_back(std::string(kind) + " " + path.to_string() + " " + (found ? out.str() : "<none>"));
    }
    resource_loader& loader_;
    std::vector<std::string>& reads_;
};

TEST_F(catalogue_volume, listeners_read_changed_files_while_being_told) {
    write_file(dir / "p/Default/a.txt", "a");
    write_file(dir / "p/Default/b.txt", "b");
    mount_packages();
    std::vector<std::string> reads;
    reading_listener reader(loader, reads);
    // The loader keeps only a pointer to this local object, and the address given first is the key
    // for removal. It is added after the mount, so the first load is not recorded.
    loader.add_change_listener(&reader, reader);

    write_file(dir / "p/Default/a.txt", "longer now");
    write_file(dir / "p/Default/c.txt", "new");
    fs::remove(dir / "p/Default/b.txt");
    rescan_all();
    // Must happen before the listener goes out of scope, because the loader belongs to the fixture
    // and outlives it.
    loader.remove_change_listener(&reader);
    // Sorting makes the check independent of the order of the calls, which other tests cover.
    std::sort(reads.begin(), reads.end());
    EXPECT_EQ(reads, (std::vector<std::string>{"added Packages/Default/c.txt new",
                                               "modified Packages/Default/a.txt longer now",
                                               "removed Packages/Default/b.txt <none>"}));
}

TEST_F(catalogue_volume, a_change_of_letter_case_is_a_modification_and_reads_use_the_disk_spelling) {
    write_file(dir / "p/Default/readme.txt", "read me");
    write_file(dir / "p/Default/Nested/x.txt", "x");
    mount_packages();
    take_calls();

    fs::rename(dir / "p/Default/readme.txt", dir / "p/Default/README.txt");
    // Renaming a folder only in case gives no call at all, while the same change to a file is
    // expected as one modification under the new name.
    fs::rename(dir / "p/Default/Nested", dir / "p/Default/nested");
    rescan_all();
    EXPECT_EQ(batches(take_calls()),
              (std::vector<std::vector<std::string>>{{"modified Packages/Default/README.txt"}}));
    EXPECT_EQ(read("Packages/Default/README.txt"), "read me");
    EXPECT_EQ(read("Packages/Default/readme.txt"), "<none>"); // file names compare byte for byte
    // Folders are found without regard to case and read under their stored spelling.
    EXPECT_EQ(read("Packages/DEFAULT/NESTED/x.txt"), "x");
    // On a disk that tells case apart this read works only if the rescan took over the new folder
    // spelling, since the path with "Nested" is gone.
    EXPECT_EQ(read("Packages/Default/nested/x.txt"), "x");
}

// Needs a file system that tells case apart, or both spellings would name one folder. In byte
// order F (0x46) comes before f (0x66), and in both pairs the uppercase name is the one kept.
TEST_F(catalogue_volume, sibling_folders_equal_but_for_case_keep_the_first) {
    write_file(dir / "p/Foo/a.txt", "a");
    write_file(dir / "p/foo/b.txt", "b");
    write_file(dir / "p/Foo/Same.txt", "1");
    write_file(dir / "p/Foo/same.txt", "2");
    // Has to exist before the mount, because the skip messages are logged during the first scan.
    test_support::log_capture log;
    mount_packages();
    EXPECT_EQ(find_resources("*.txt"),
              (std::vector<std::string>{"Packages/Foo/a.txt 1", "Packages/Foo/Same.txt 1"}));
    // The comma in the prefix ends the path, so the message counts only for exactly this name.
    EXPECT_EQ(log.count_starting_with("scan: skipping " + dir.path() + "/p/foo,"), 1);
    EXPECT_EQ(log.count_starting_with("scan: skipping " + dir.path() + "/p/Foo/same.txt,"), 1);
    take_calls();
    // A rescan does not flap between the two.
    rescan_all();
    EXPECT_TRUE(batches(take_calls()).empty());
}

TEST_F(catalogue_volume, a_link_inside_the_root_stays_empty_until_it_becomes_a_folder) {
    write_file(dir / "p/Default/a.txt", "a");
    // The link points at a sibling within the same root, so following it would list a.txt a second
    // time under Mirror.
    fs::create_directory_symlink(dir / "p/Default", dir / "p/Mirror");
    mount_packages();
    EXPECT_EQ(find_resources("*.txt"), (std::vector<std::string>{"Packages/Default/a.txt 1"}));
    take_calls();

    // This removes the link itself and leaves its target alone. The next write then creates a real
    // folder under the same name.
    fs::remove(dir / "p/Mirror");
    write_file(dir / "p/Mirror/m.txt", "m");
    rescan_all();
    EXPECT_EQ(batches(take_calls()),
              (std::vector<std::vector<std::string>>{{"added Packages/Mirror/m.txt"}}));
}

TEST_F(catalogue_volume, a_link_to_the_roots_parent_is_cut_with_one_log_line) {
    write_file(dir / "loop/root/Default/a.txt", "a");
    // Following this link leads back through loop/root to the link again, so a scan that did not
    // recognise visited folders would never end.
    fs::create_directory_symlink(dir / "loop", dir / "loop/root/up");
    test_support::log_capture log;
    mount({{"Packages/", dir / "loop/root", {}}});
    const std::vector<std::string> lines = log.lines();
    const auto seen = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find(" has been seen before, skipping (using inode) previous path: ") !=
               std::string::npos;
    });
    EXPECT_EQ(seen, 1);
    rescan_all();
    // The capture spans both scans, so a total of one means that the rescan did not repeat the
    // message.
    EXPECT_EQ(log.count_starting_with("scan: "), 1);
}

TEST_F(catalogue_volume, setting_an_equal_folder_filter_does_nothing_and_a_new_one_rescans) {
    write_file(dir / "p/Default/a.txt", "a");
    write_file(dir / "p/Ignored/b.txt", "b");
    mount_packages();
    take_calls();

    // The volume was mounted without a filter, so an empty one is equal to it. A rescan would
    // leave the mirror busy right after the call.
    loader.set_folder_filter({});
    auto* volume = dynamic_cast<catalogue_resource_volume*>(loader.mounts()[0].volume.get());
    EXPECT_FALSE(volume->mirror().busy());

    file_pattern_filter filter;
    filter.exclude.push_back(make_file_pattern("Ignored/"));
    loader.set_folder_filter(filter);
    pump_until_idle();
    // b.txt is still on disk. Listeners hear of a file that becomes filtered out as removed, and
    // of its return as added once the filter is cleared.
    EXPECT_EQ(batches(take_calls()),
              (std::vector<std::vector<std::string>>{{"removed Packages/Ignored/b.txt"}}));
    loader.set_folder_filter(filter);
    EXPECT_FALSE(volume->mirror().busy());
    loader.set_folder_filter({});
    pump_until_idle();
    EXPECT_EQ(batches(take_calls()),
              (std::vector<std::vector<std::string>>{{"added Packages/Ignored/b.txt"}}));
}

// Turns the completion callback into a flag a test can wait on. The catalogue owns this object but
// not the bool, which must outlive the scan.
class catalogue_loaded_flag final : public catalogue_loaded_callback {
public:
    explicit catalogue_loaded_flag(bool* done) : done_(done) {}
    void catalogue_loaded(catalogue&) override { *done_ = true; }

private:
    bool* done_;
};

// The tree holds 13 directories counting itself: six d folders and one inner folder in each. That
// is well above the cap of 5, so the scan has to stop early.
TEST_F(resource_fixture, a_catalogue_stops_descending_at_its_directory_cap) {
    for (int i = 0; i < 6; ++i)
        write_file(dir / ("tree/d" + std::to_string(i) + "/inner/f.txt"), "f");
    test_support::log_capture log;
    bool loaded = false;
    // Constructing the catalogue starts the first load; no scan is asked for before the flag is
    // awaited.
    SP<catalogue> mirror(new catalogue(files, dir / "tree", {}, {}, true, package_order(""),
                                       std::make_unique<catalogue_loaded_flag>(&loaded), 0));
    // Set before the message loop is first pumped, so that the cap applies to the load already
    // started.
    mirror->set_directory_limit(5);
    ASSERT_TRUE(pump_until([&] { return loaded; }));
    EXPECT_EQ(mirror->directory_count(), 5u);
    EXPECT_EQ(log.count_starting_with("scan: " + dir.path() + "/tree holds more than 5 directories"), 1);
    bool rescanned = false;
    mirror->schedule_scan(mirror->root_path(), true, std::make_unique<catalogue_loaded_flag>(&rescanned));
    ASSERT_TRUE(pump_until([&] { return rescanned; }));
    // The second scan meets the same cap, but the message is still logged only once.
    EXPECT_EQ(log.count_starting_with("scan: "), 1);
}

} // namespace
} // namespace resources_test
