// Files in temporary folders: stream modes, reads under a size limit, plain and atomic writes and
// their failures, directories, listings and walks, stats, and symbolic links (never followed
// when a tree is deleted).
#include "core/fs/file.h"
#include "core/fs/path.h"
#include "core/memory/memory_arena.h"
#include "core/support/fifo_watchdog.h"
#include "core/text/inline_buffer.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using test_support::read_file;
using test_support::temp_dir;
using test_support::write_file;

// Uses lstat, so a link counts as present even when its target is gone. The deletion tests need
// that to tell a removed link from a dangling one.
bool exists(const std::string& path) {
    struct stat status {};
    return lstat(path.c_str(), &status) == 0;
}

// The names are copied into strings, so the result does not depend on the arena, which ends with
// this call.
std::set<std::string> names_in(const std::string& directory) {
    std::vector<file_info> entries;
    memory_arena arena(4096, 65536);
    list_directory(directory, entries, arena);
    std::set<std::string> names;
    for (const file_info& entry : entries) {
        names.insert(entry.path.to_string());
    }
    return names;
}

// Rebuilds the name an atomic write_file tries on a given attempt: a dot, the process id in
// hexadecimal, the attempt in decimal, then ".tmp". Process 255 on attempt 3 gives ".ff3.tmp". The
// two must agree, or the test that occupies these names would block nothing.
std::string temporary_name(int attempt) {
    char name[40];
    snprintf(name, sizeof name, ".%x%d.tmp", static_cast<unsigned>(getpid()), attempt);
    return name;
}

TEST(open_file, mode_letters) {
    temp_dir dir;
    const std::string existing = dir / "existing";
    write_file(existing, "old");

    EXPECT_EQ(open_file((dir / "t").c_str(), "wt"), nullptr) << "an unknown letter";
    // A 'w' that got as far as opening would have created the file, so its absence shows the mode
    // was checked first.
    EXPECT_FALSE(exists(dir / "t")) << "the file system is not touched";
    EXPECT_EQ(open_file((dir / "q").c_str(), "b"), nullptr) << "neither read nor write";
    // That this refusal did not truncate the file is shown further down, where appending yields
    // "old+more".
    EXPECT_EQ(open_file(existing.c_str(), "wbx"), nullptr) << "x refuses an existing file";
    EXPECT_EQ(open_file((dir / "missing").c_str(), "rb"), nullptr);

    file_stream created = open_file((dir / "new").c_str(), "wbx");
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(fputs("fresh", created.get()), 1);
    // Closing the stream writes out its buffered text; the file is read back only after that.
    created.reset();
    EXPECT_EQ(read_file(dir / "new"), "fresh");

    file_stream appended = open_file(existing.c_str(), "ab");
    ASSERT_NE(appended, nullptr);
    fputs("+more", appended.get());
    appended.reset();
    EXPECT_EQ(read_file(existing), "old+more");

    file_stream both = open_file(existing.c_str(), "r+b");
    ASSERT_NE(both, nullptr);
    // The fourth byte stays zero, so the three bytes read form a terminated string for the
    // comparison.
    char first[4] = {};
    EXPECT_EQ(fread(first, 1, 3, both.get()), 3u);
    EXPECT_STREQ(first, "old");
    // The C library requires a reposition between reading and writing on the same stream. It also
    // puts the new text over the first three bytes.
    fseek(both.get(), 0, SEEK_SET);
    fputs("OLD", both.get());
    both.reset();
    EXPECT_EQ(read_file(existing), "OLD+more");

    // Nothing is written here: opening with "wb" is enough to empty the file.
    file_stream truncated = open_file(existing.c_str(), "wb");
    ASSERT_NE(truncated, nullptr);
    truncated.reset();
    EXPECT_EQ(read_file(existing), "");
}

TEST(read_file, whole_files_under_a_size_limit) {
    temp_dir dir;
    const std::string path = dir / "ten";
    write_file(path, "0123456789");

    std::string text = "unchanged";
    // The limit is inclusive: ten bytes are refused at 9 and accepted at 10.
    EXPECT_FALSE(read_file_to_string(path.c_str(), text, 9)) << "one byte over the limit";
    EXPECT_EQ(text, "unchanged");
    EXPECT_TRUE(read_file_to_string(path.c_str(), text, 10));
    EXPECT_EQ(text, "0123456789");

    inline_buffer buffer;
    buffer.append(substring("keep"));
    EXPECT_FALSE(read_file_into_buffer(path.c_str(), buffer, 5));
    EXPECT_EQ(buffer.str(), "keep") << "a refused file leaves the buffer untouched";
    EXPECT_FALSE(read_file_into_buffer((dir / "missing").c_str(), buffer, 100));
    EXPECT_EQ(buffer.str(), "keep");
    // A successful read replaces what the buffer held, so "keep" is gone and not followed by the
    // digits.
    EXPECT_TRUE(read_file_into_buffer(path.c_str(), buffer, 100));
    EXPECT_EQ(buffer.str(), "0123456789");

    std::unique_ptr<char[]> data;
    // Starts at a value no read here would give, so the zero below shows that a refusal resets the
    // size. The string and buffer reads differ: on refusal they leave their output alone.
    uint64_t size = 99;
    EXPECT_FALSE(read_file_into_array(path.c_str(), 3, data, size));
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_TRUE(read_file_into_array(path.c_str(), 10, data, size));
    EXPECT_EQ(std::string(data.get(), size), "0123456789");

    write_file(dir / "empty", "");
    // An empty file fits a limit of zero and counts as a success, which must clear the ten digits
    // left from the earlier read.
    EXPECT_TRUE(read_file_to_string((dir / "empty").c_str(), text, 0));
    EXPECT_EQ(text, "");
}

// A FIFO or a folder in a file's place (a settings file, a session) is refused at once: the read
// waited for a writer for ever before. A watchdog lets a hanging read end by giving it a writer.
TEST(read_file, whole_reads_refuse_anything_but_a_regular_file_without_waiting) {
    temp_dir dir;
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    mkdir((dir / "folder").c_str(), 0700);
    // A folder and a device are tried beside the FIFO, because opening either for reading can
    // succeed; a check of the open alone would let them through.
    for (const std::string& path : {fifo, dir / "folder", std::string("/dev/null")}) {
        std::string text = "unchanged";
        inline_buffer buffer;
        std::unique_ptr<char[]> data;
        uint64_t size = 0;
        {
            // The inner scope ends the watchdog before the results are checked and before the next
            // path gets one of its own.
            fifo_watchdog watchdog(path);
            EXPECT_FALSE(read_file_to_string(path.c_str(), text, 1000)) << path;
            EXPECT_FALSE(read_file_into_buffer(path.c_str(), buffer, 1000)) << path;
            EXPECT_FALSE(read_file_into_array(path.c_str(), 1000, data, size)) << path;
        }
        EXPECT_EQ(text, "unchanged");
    }
}

// Each way a whole read can give nothing has its own reason, the same from both reads; a FIFO's
// comes at once.
TEST(read_file, whole_reads_say_why_they_gave_nothing) {
    temp_dir dir;
    write_file(dir / "text", "0123456789");
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    mkdir((dir / "folder").c_str(), 0700);
    // "text/below" uses a regular file as a folder. The system reports that with a different error
    // than a missing name, but both must come out as not_found.
    const struct {
        std::string path;
        read_failure expected;
    } cases[] = {
        {dir / "text", read_failure::none},
        {dir / "missing", read_failure::not_found},
        {dir / "text/below", read_failure::not_found},
        {fifo, read_failure::not_a_regular_file},
        {dir / "folder", read_failure::not_a_regular_file},
        {"/dev/null", read_failure::not_a_regular_file},
        {dir / "big", read_failure::too_large},
    };
    // The table holds only the path, so the file may be made after it. Eleven bytes is one over
    // the limit of 10 used below, while "text" fits exactly.
    write_file(dir / "big", std::string(11, 'x'));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        fifo_watchdog watchdog(c.path);
        inline_buffer buffer;
        std::unique_ptr<char[]> data;
        uint64_t size = 0;
        EXPECT_EQ(try_read_file_into_buffer(c.path.c_str(), buffer, 10), c.expected);
        EXPECT_EQ(try_read_file_into_array(c.path.c_str(), 10, data, size), c.expected);
        // The array is set exactly when the reason is none, so a caller may test either one.
        EXPECT_EQ(data != nullptr, c.expected == read_failure::none);
    }
    // There, but it cannot be opened: a link that leads to itself.
    ASSERT_EQ(symlink("loop", (dir / "loop").c_str()), 0);
    inline_buffer buffer;
    // The system stops following the loop and reports an error of its own kind, which must not be
    // taken for a missing file.
    EXPECT_EQ(try_read_file_into_buffer((dir / "loop").c_str(), buffer, 10), read_failure::failed);
}

TEST(read_file, files_of_two_gibibytes_or_more_are_refused) {
    temp_dir dir;
    const std::string path = dir / "sparse";
    const int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    // Extends the file to 2147483648 bytes, one more than a signed 32-bit integer can hold,
    // without writing any data.
    ASSERT_EQ(ftruncate(fd, int64_t(1) << 31), 0);
    close(fd);
    const file_stream stream = open_file(path.c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    // The stream opens normally; it is the size query that answers -1 for a file this large.
    EXPECT_EQ(stream_size(stream.get()), -1);
    std::string text;
    // With the largest possible limit, the refusal cannot come from the caller's limit.
    EXPECT_FALSE(read_file_to_string(path.c_str(), text, UINT64_MAX));
}

TEST(write_file, plain_and_atomic_writes_leave_no_temporary) {
    temp_dir dir;
    // Covers the four combinations of the flush and atomic flags. Each gets a target of its own,
    // named after the numeric flags.
    for (uint32_t flags : {0u, write_file_flush, write_file_atomic, write_file_flush | write_file_atomic}) {
        const std::string target = dir / ("target" + std::to_string(flags));
        const std::string first = "first version " + std::to_string(flags);
        // The leading :: selects the function under test. Without it, the name would find the test
        // helper brought in by the using-declaration above.
        ASSERT_TRUE(::write_file(target.c_str(), first.data(), first.size(), flags)) << flags;
        EXPECT_EQ(read_file(target), first);
        // The second text is shorter than the first, so a rewrite that failed to cut the file
        // would leave a visible tail.
        ASSERT_TRUE(::write_file(target.c_str(), "second", 6, flags)) << flags;
        EXPECT_EQ(read_file(target), "second");
    }
    EXPECT_TRUE(::write_file((dir / "empty").c_str(), "", 0, write_file_atomic));
    EXPECT_EQ(read_file(dir / "empty"), "");
    // Checked once after all the writes, so a temporary left by any of the combinations would show
    // up here.
    for (const std::string& name : names_in(dir.path())) {
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    }
}

TEST(write_file, a_new_file_mode_applies_to_new_files_and_atomic_replacements_only) {
    temp_dir dir;
    // Uses stat and keeps only the nine permission bits, leaving out the file type that st_mode
    // also holds.
    const auto mode_of = [](const std::string& path) {
        struct stat status {};
        EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
        return status.st_mode & 0777;
    };
    const std::string fresh = dir / "fresh";
    // 0600 has no group or other bits, so the usual umasks, which clear only those, do not alter
    // the expected result.
    ASSERT_TRUE(::write_file(fresh.c_str(), "a", 1, 0, 0600));
    EXPECT_EQ(mode_of(fresh), 0600u);

    const std::string existing = dir / "existing";
    write_file(existing, "old");
    // Set to something other than the 0600 passed below, so a kept mode and an applied one can be
    // told apart.
    ASSERT_EQ(chmod(existing.c_str(), 0640), 0);
    ASSERT_TRUE(::write_file(existing.c_str(), "b", 1, 0, 0600));
    EXPECT_EQ(mode_of(existing), 0640u) << "a plain rewrite keeps the file";

    ASSERT_TRUE(::write_file(existing.c_str(), "c", 1, write_file_atomic | write_file_flush, 0600));
    EXPECT_EQ(mode_of(existing), 0600u) << "the renamed temporary brings its own mode";
    EXPECT_EQ(read_file(existing), "c");
}

TEST(write_file, atomic_write_of_a_bare_file_name_stays_in_the_current_directory) {
    temp_dir dir;
    // The current directory belongs to the whole process. The write's result is held in a variable
    // and the old directory restored before anything is checked, so a failed expectation cannot
    // leave later tests inside a folder that is about to be deleted.
    const std::string before = current_directory();
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    const bool written = ::write_file("relative.txt", "text", 4, write_file_atomic);
    ASSERT_EQ(chdir(before.c_str()), 0);
    EXPECT_TRUE(written);
    EXPECT_EQ(read_file(dir / "relative.txt"), "text");
}

TEST(write_file, a_failed_atomic_save_leaves_the_old_file_intact) {
    temp_dir dir;
    const std::string target = dir / "settings.json";
    write_file(target, "old settings");

    // All ten temporary names of this process are taken.
    for (int attempt = 0; attempt < 10; ++attempt) {
        write_file(dir / temporary_name(attempt), "occupied");
    }
    // With attempts 0 to 9 all taken, the write has to give up. It may neither overwrite one of
    // the occupied files nor fall back to writing the target directly.
    EXPECT_FALSE(::write_file(target.c_str(), "new", 3, write_file_atomic));
    EXPECT_EQ(read_file(target), "old settings");
    for (int attempt = 0; attempt < 10; ++attempt) {
        // The names must be free again for the next write to get as far as its rename, and for the
        // final listing to hold only the target and the folder.
        ASSERT_TRUE(delete_file((dir / temporary_name(attempt)).c_str()));
    }

    // The rename fails: the target is a folder that is not empty.
    const std::string folder = dir / "folder";
    // The helper makes the missing parent folder itself.
    write_file(folder + "/inside", "x");
    EXPECT_FALSE(::write_file(folder.c_str(), "new", 3, write_file_atomic));
    EXPECT_TRUE(is_directory(folder.c_str()));
    // The temporary was written in full before the rename failed, so write_file has to remove it
    // on that path as well.
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"settings.json", "folder"}))
        << "no temporary is left";
}

TEST(write_file, a_short_write_is_a_failure) {
    temp_dir dir;
    const std::string target = dir / "big";
    write_file(target, "old content");
    // In a child process, a file size limit makes the write stop part of the way through.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default this signal kills a process that writes past its limit. With the signal
        // ignored, the write returns an error that write_file can report.
        signal(SIGXFSZ, SIG_IGN);
        // Both the soft and the hard limit are 100 bytes, so of the 10000 bytes at most the first
        // 100 reach a file.
        const rlimit limit{100, 100};
        setrlimit(RLIMIT_FSIZE, &limit);
        const std::string data(10000, 'x');
        const bool atomic = ::write_file(target.c_str(), data.data(), data.size(), write_file_atomic);
        const bool plain = ::write_file((dir / "plain").c_str(), data.data(), data.size(), 0);
        // The exit code carries both results: bit 0 is set if the atomic write claimed success,
        // bit 1 if the plain one did, so 0 is the wanted answer. _exit skips destructors and exit
        // handlers, which keeps the child from deleting the folder the parent still uses.
        _exit((atomic ? 1 : 0) | (plain ? 2 : 0));
    }
    int status = 0;
    ASSERT_TRUE(test_support::wait_for_child(child, status));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status) & 1, 0) << "the atomic write reported success";
    EXPECT_EQ(WEXITSTATUS(status) & 2, 0) << "the plain write reported success";
    EXPECT_EQ(read_file(target), "old content");
    // The plain write leaves its cut-off file behind, because it opened the target directly; the
    // atomic one leaves only the old file.
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"big", "plain"})) << "no temporary is left";

    // Bytes that only reach the device when the stream is flushed count too.
    EXPECT_FALSE(::write_file("/dev/full", "data", 4, 0));
}

TEST(files, rename_and_delete) {
    temp_dir dir;
    write_file(dir / "a", "A");
    write_file(dir / "b", "B");
    EXPECT_TRUE(rename_file((dir / "a").c_str(), (dir / "b").c_str())) << "replaces an existing target";
    EXPECT_EQ(read_file(dir / "b"), "A");
    EXPECT_FALSE(exists(dir / "a"));
    EXPECT_TRUE(delete_file((dir / "b").c_str()));
    // A second deletion fails, so false also covers a file that is already gone.
    EXPECT_FALSE(delete_file((dir / "b").c_str()));
    EXPECT_FALSE(rename_file((dir / "none").c_str(), (dir / "c").c_str()));
}

TEST(directories, create_one_level_and_paths) {
    temp_dir dir;
    EXPECT_TRUE(create_directory((dir / "one").c_str()));
    EXPECT_FALSE(create_directory((dir / "one").c_str())) << "it exists already";
    EXPECT_FALSE(create_directory((dir / "x/y").c_str())) << "one level only";

    ASSERT_TRUE(create_directory((dir / "a").c_str()));
    // The first level exists already and only b and c are made, which still counts as success.
    EXPECT_TRUE(create_directories(dir / "a/b/c"));
    EXPECT_TRUE(is_directory((dir / "a/b/c").c_str()));
    // False does not mean the folder is absent. A caller that only needs it to exist must check
    // with is_directory or use ensure_directory.
    EXPECT_FALSE(create_directories(dir / "a/b/c")) << "the full path existed already";
    EXPECT_FALSE(create_directories("relative/path"));

    EXPECT_FALSE(remove_directory((dir / "a").c_str())) << "not empty";
    // Only the last level goes: b is now empty but remains, so a is still not empty.
    EXPECT_TRUE(remove_directory((dir / "a/b/c").c_str()));

    ensure_directory(dir / "made", false);
    EXPECT_TRUE(is_directory((dir / "made").c_str()));
    write_file(dir / "made/sub/file", "x");
    // With true, an existing folder is kept but emptied, including the subfolder made just above.
    ensure_directory(dir / "made", true);
    EXPECT_TRUE(is_directory((dir / "made").c_str()));
    EXPECT_TRUE(names_in(dir / "made").empty());

    const std::string here = current_directory();
    EXPECT_FALSE(here.empty());
    // Without a trailing slash, a caller can join names to it with a '/' of its own.
    EXPECT_NE(here.back(), '/');
    EXPECT_TRUE(is_directory(here.c_str()));
}

// tree/        file, sub/deep/f, link_out -> outside, sub/file_link -> outside/keep.txt,
//              dangling -> nowhere, self -> . (a loop)
// outside/     keep.txt, inner/kept.txt
struct linked_tree {
    // Must stay the first member: members are initialized in declaration order, and both paths
    // below are built from it. It is also destroyed last, which removes the whole fixture.
    temp_dir dir;
    std::string tree = dir / "tree";
    std::string outside = dir / "outside";

    linked_tree() {
        write_file(tree + "/file", "f");
        write_file(tree + "/sub/deep/f", "d");
        write_file(outside + "/keep.txt", "keep");
        write_file(outside + "/inner/kept.txt", "kept");
        EXPECT_EQ(symlink(outside.c_str(), (tree + "/link_out").c_str()), 0);
        EXPECT_EQ(symlink((outside + "/keep.txt").c_str(), (tree + "/sub/file_link").c_str()), 0);
        EXPECT_EQ(symlink((dir / "nowhere").c_str(), (tree + "/dangling").c_str()), 0);
        // The target is read relative to the link's own folder, so sub/self leads back to sub. A
        // walk that follows links would go on into sub/self/self and deeper.
        EXPECT_EQ(symlink(".", (tree + "/sub/self").c_str()), 0);
    }
};

TEST(delete_directory_tree, never_follows_a_link_out_of_the_tree) {
    linked_tree fixture;
    EXPECT_TRUE(delete_directory_tree(fixture.tree));
    // The tree can vanish only if each link in it was itself removed, including the dangling one
    // and the one that leads back to its folder.
    EXPECT_FALSE(exists(fixture.tree));
    EXPECT_EQ(read_file(fixture.outside + "/keep.txt"), "keep");
    EXPECT_EQ(read_file(fixture.outside + "/inner/kept.txt"), "kept");
}

TEST(delete_directory_tree, a_link_given_as_the_tree_is_removed_alone) {
    linked_tree fixture;
    // The path given is itself a link to a folder. Only the link may go; treating it as a folder
    // would empty outside.
    EXPECT_TRUE(delete_directory_tree(fixture.tree + "/link_out"));
    EXPECT_FALSE(exists(fixture.tree + "/link_out"));
    EXPECT_EQ(read_file(fixture.outside + "/keep.txt"), "keep");
    EXPECT_EQ(read_file(fixture.outside + "/inner/kept.txt"), "kept");

    // sub holds a folder, a link to a file outside and the link to itself, so emptying it meets
    // all three kinds of entry.
    delete_directory_contents(fixture.tree + "/sub");
    EXPECT_TRUE(names_in(fixture.tree + "/sub").empty());
    EXPECT_EQ(read_file(fixture.outside + "/keep.txt"), "keep");
}

TEST(list_directory, bare_unsorted_names_with_flags) {
    linked_tree fixture;
    write_file(fixture.tree + "/.hidden", "h");
    std::vector<file_info> entries;
    memory_arena arena(4096, 65536);
    list_directory(fixture.tree, entries, arena);
    // The listing comes in no fixed order, so the entries are looked up by name.
    std::map<std::string, file_info> by_name;
    for (const file_info& entry : entries) {
        by_name[entry.path.to_string()] = entry;
    }
    // The five are file, sub, link_out, dangling and .hidden. The "." and ".." entries are left
    // out, and nothing from inside sub is listed.
    ASSERT_EQ(by_name.size(), 5u);
    EXPECT_EQ(by_name["file"].flags, 0u);
    EXPECT_EQ(by_name["file"].size, 1);
    EXPECT_EQ(by_name["file"].file_index, 0u) << "files carry no inode";
    EXPECT_GT(by_name["file"].last_write_time, int64_t(116444736000000000)) << "a file time after 1970";
    EXPECT_EQ(by_name["sub"].flags, file_flag_directory);
    EXPECT_NE(by_name["sub"].file_index, 0u);
    // A link to a folder carries both flags, so a test for the directory flag alone does not tell
    // it from a real folder.
    EXPECT_EQ(by_name["link_out"].flags, file_flag_directory | file_flag_link);
    EXPECT_EQ(by_name[".hidden"].flags, file_flag_hidden);
    // A dangling link gets neither the link flag nor the directory flag, so its flags look like
    // those of a plain file.
    EXPECT_EQ(by_name["dangling"].flags, 0u);

    // This setting outlives the call, so it is switched back right after the listing; otherwise
    // later tests that expect an inode would fail.
    set_ignore_inodes(true);
    entries.clear();
    list_directory(fixture.tree, entries, arena);
    set_ignore_inodes(false);
    for (const file_info& entry : entries) {
        EXPECT_EQ(entry.file_index, 0u) << entry.path.to_string();
        EXPECT_EQ(entry.volume_serial, 0u) << entry.path.to_string();
    }

    // Cleared first, so the empty list below shows that a missing folder adds nothing.
    entries.clear();
    list_directory(fixture.dir / "missing", entries, arena);
    EXPECT_TRUE(entries.empty());
}

// Returns the paths in the order of the scan, cut down to the part after root, so callers can
// check the sorting too. The root must not end in '/': the scan drops that slash, and the cut
// would then take the leading '/' off each result.
std::vector<std::string> scanned(const std::string& root, const char* pattern, bool recursive,
                                 scan_filter filter) {
    std::vector<file_info> entries;
    memory_arena arena(4096, 65536);
    scan_directory_tree(root, pattern, recursive, filter, nullptr, entries, arena);
    std::vector<std::string> paths;
    for (const file_info& entry : entries) {
        paths.push_back(entry.path.to_string().substr(root.size()));
    }
    return paths;
}

TEST(scan_directory_tree, reports_matches_at_every_depth_sorted_without_case) {
    temp_dir dir;
    const std::string root = dir / "r";
    write_file(root + "/B.txt", "");
    write_file(root + "/a.txt", "");
    write_file(root + "/c.md", "");
    // A folder whose own name matches "*.txt", so the scan has to both report it and go into it.
    write_file(root + "/sub.txt/x.txt", "");
    write_file(root + "/Sub/deeper/z.TXT", "");
    write_file(root + "/Sub/y.md", "");

    // '.' orders before '/', so sub.txt comes before Sub/deeper without regard to case.
    EXPECT_EQ(
        scanned(root, "*.txt", true, nullptr),
        (std::vector<std::string>{"/a.txt", "/B.txt", "/sub.txt", "/sub.txt/x.txt", "/Sub/deeper/z.TXT"}))
        << "directories appear only when their names match";
    // Calls the scan directly, because scanned() cuts by the length of the root and would not show
    // the full path checked here.
    std::vector<file_info> entries;
    memory_arena arena(4096, 65536);
    scan_directory_tree(root + "/", "c.*", false, nullptr, nullptr, entries, arena);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].path.to_string(), root + "/c.md") << "one trailing '/' of the root is dropped";
    // Without recursion the folder sub.txt is still reported, since its name matches, but the
    // x.txt inside it is not.
    EXPECT_EQ(scanned(root, "*.txt", false, nullptr),
              (std::vector<std::string>{"/a.txt", "/B.txt", "/sub.txt"}));
    // The five are the three files and the two folders directly below the root.
    EXPECT_EQ(scanned(root, "", false, nullptr).size(), 5u) << "an empty pattern matches every name";
}

TEST(scan_directory_tree, the_filter_keeps_the_walk_out_of_linked_directories) {
    linked_tree fixture;
    // The tree itself has no .txt name. A result here could only be keep.txt or kept.txt, reached
    // through link_out.
    const std::vector<std::string> guarded = scanned(fixture.tree, "*.txt", true, is_not_link);
    EXPECT_TRUE(guarded.empty()) << guarded.size();
    // The filter decides which folders are entered, not what is reported: link_out and sub/self
    // are listed, but nothing below them is.
    const std::vector<std::string> all = scanned(fixture.tree, "", true, is_not_link);
    EXPECT_EQ(all, (std::vector<std::string>{"/dangling", "/file", "/link_out", "/sub", "/sub/deep",
                                             "/sub/deep/f", "/sub/file_link", "/sub/self"}));
    // With no filter and the link itself as the root, the walk does go through it, so the two
    // files the guarded scan missed are found.
    const std::vector<std::string> followed = scanned(fixture.tree + "/link_out", "*.txt", true, nullptr);
    EXPECT_EQ(followed, (std::vector<std::string>{"/inner/kept.txt", "/keep.txt"}));
}

TEST(stat_path, files_directories_and_links) {
    linked_tree fixture;
    file_info info;
    // A marker value, to show that a failed call leaves the structure alone.
    info.size = 123;
    EXPECT_FALSE(stat_path((fixture.dir / "missing").c_str(), info));
    EXPECT_EQ(info.size, 123) << "untouched";

    const std::string file = fixture.tree + "/file";
    ASSERT_TRUE(stat_path(file.c_str(), info));
    // Compares addresses, not text: the path is not copied, so the caller's string must outlive
    // the use of info.path.
    EXPECT_EQ(info.path.begin, file.c_str()) << "a view of the caller's text";
    EXPECT_EQ(info.size, 1);
    EXPECT_EQ(info.flags, 0u);
    // Unlike list_directory, stat_path gives plain files an inode too.
    EXPECT_NE(info.file_index, 0u);

    ASSERT_TRUE(stat_path(fixture.tree.c_str(), info));
    EXPECT_EQ(info.flags, file_flag_directory);

    const std::string link = fixture.tree + "/link_out";
    ASSERT_TRUE(stat_path(link.c_str(), info));
    // stat_path describes what the link leads to, so the link flag is absent. stat_symlink_path
    // adds it for the same path.
    EXPECT_EQ(info.flags, file_flag_directory);
    ASSERT_TRUE(stat_symlink_path(link.c_str(), info));
    EXPECT_EQ(info.flags, file_flag_directory | file_flag_link);
    const std::string file_link = fixture.tree + "/sub/file_link";
    ASSERT_TRUE(stat_symlink_path(file_link.c_str(), info));
    EXPECT_EQ(info.flags, 0u) << "only directories are checked for being links";
    EXPECT_EQ(info.size, 4) << "the size of the file the link leads to";

    EXPECT_TRUE(is_file(file.c_str()));
    EXPECT_FALSE(is_file(fixture.tree.c_str()));
    EXPECT_TRUE(is_directory(link.c_str()));
    EXPECT_FALSE(is_directory(file.c_str()));
    EXPECT_EQ(file_size(file.c_str()), 1);
    // A folder and a missing path both give -1, so the result alone does not tell them apart.
    EXPECT_EQ(file_size(fixture.tree.c_str()), -1);
    EXPECT_EQ(file_size((fixture.dir / "missing").c_str()), -1);
}

TEST(links, read_and_resolve_one_level) {
    temp_dir dir;
    write_file(dir / "a/target.txt", "t");
    ASSERT_TRUE(create_directory((dir / "b").c_str()));
    ASSERT_EQ(symlink("../a/target.txt", (dir / "b/up").c_str()), 0);
    ASSERT_EQ(symlink((dir / "a/target.txt").c_str(), (dir / "absolute").c_str()), 0);

    uint32_t flags = 0;
    std::string target;
    // The target comes back as the link stores it, still relative. Resolving it is the task of
    // resolve_real_path.
    EXPECT_TRUE(read_reparse_point((dir / "b/up").c_str(), &flags, &target));
    EXPECT_EQ(flags, file_flag_link);
    EXPECT_EQ(target, "../a/target.txt");
    // Reset because the link flag from the previous call is still set and could be mistaken for
    // this call's answer.
    flags = 0;
    // A null target pointer is accepted here when only the flags are wanted.
    EXPECT_TRUE(read_reparse_point((dir / "a/target.txt").c_str(), &flags, nullptr))
        << "true for a plain file";
    EXPECT_EQ(flags, 0u);
    EXPECT_FALSE(read_reparse_point((dir / "missing").c_str(), &flags, &target));

    std::string resolved;
    // The stored "../a/target.txt" is joined to the link's folder b, and the climb then removes b,
    // which leaves a/target.txt below the temporary folder.
    EXPECT_TRUE(resolve_real_path(dir / "b/up", resolved));
    EXPECT_EQ(resolved, dir / "a/target.txt") << "resolved against the link's folder, the climb removed";
    EXPECT_EQ(real_path(dir / "absolute"), dir / "a/target.txt");
    EXPECT_EQ(real_path(dir / "a/target.txt"), dir / "a/target.txt") << "no link: the path itself";
}

TEST(module_file_name, names_the_running_program) {
    std::string name;
    ASSERT_TRUE(module_file_name(name));
    // This ties the test to the file name of the test program: building it under another name
    // makes the check fail.
    EXPECT_EQ(path_file_name(name).to_string(), "core_tests");
}

} // namespace
