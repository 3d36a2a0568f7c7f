// The engine's file system: size-limit boundaries (on sparse files), mappings, links,
// listings and stats.
#include "ostrel/io/posix_file_system.h"

#include "core/memory/memory_arena.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace ostrel;
using test_support::temp_dir;
using test_support::write_file;

namespace {

// Runs posix_file_system against real files in temporary folders and compares what it returns with
// what the test put there. The tests cover whole-file reads with their size limits, links, paths
// beyond PATH_MAX, folder listings and single stats. Reads hand back a region or an error, which
// outcome turns into one word or message for the table of limits. Listings append to vectors owned
// by the test and take a memory_arena as well, and their order is not relied on: results are
// sorted or searched.
constexpr uint64_t KiB = 1024, MiB = 1024 * KiB, GiB = 1024 * MiB;

// A file of that size whose blocks are never written.
std::string sparse_file(const temp_dir& dir, uint64_t size) {
    // The size is part of the name, so a leftover file can be told apart. Growing the file with
    // ftruncate leaves a hole that reads as zeros, which lets the table use 40 GiB files without
    // that much disk; the file system below must support holes and files that large.
    const std::string path = dir / ("sparse-" + std::to_string(size));
    const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(ftruncate(fd, static_cast<off_t>(size)), 0);
    close(fd);
    return path;
}

// The region's dynamic type is the only visible sign of how the file was read, so a region that is
// not a posix_mmap_region counts as copied. An error returns its message, and one expected string
// can cover all three outcomes.
std::string outcome(result<mem_region_ptr> read) {
    if (!read.ok())
        return read.error().message;
    return dynamic_cast<posix_mmap_region*>(read.value().get()) ? "mapped" : "copied";
}

} // namespace

TEST(posix_file_system, size_limits_hold_at_their_boundaries) {
    temp_dir dir;
    posix_file_system fs;
    struct limit_case {
        uint64_t size;
        read_mode mode;
        size_limit limit;
        const char* expected;
    };
    // Limits are inclusive: each is tested at its exact value and one byte above. Mappable files
    // are mapped from 1 MiB upwards, and sequential reads are copied, with a 1 GiB ceiling even
    // when the limit is none. The value 0x3FF00000 is 1023 MiB. With automatic_diff, a sequential
    // read stops after 16 MiB, while a mappable one past 1023 MiB reports the general diff limit.
    // Empty files are copied in every mode, because mmap refuses a length of zero.
    const limit_case cases[] = {
        {MiB, read_mode::mappable, size_limit::none, "mapped"},
        {MiB - 1, read_mode::mappable, size_limit::none, "copied"},
        {MiB, read_mode::sequential, size_limit::none, "copied"},
        {GiB + 1, read_mode::sequential, size_limit::none, "Object size limit exceeded"},
        {GiB, read_mode::mappable, size_limit::object, "mapped"},
        {GiB + 1, read_mode::mappable, size_limit::object, "Object size limit exceeded"},
        {GiB + 1, read_mode::sequential, size_limit::large_object, "Object size limit exceeded"},
        {32 * GiB, read_mode::mappable, size_limit::large_object, "mapped"},
        {32 * GiB + 1, read_mode::mappable, size_limit::large_object, "Object size limit exceeded"},
        {40 * GiB, read_mode::mappable, size_limit::none, "mapped"},
        {16 * MiB, read_mode::sequential, size_limit::automatic_diff, "copied"},
        {16 * MiB + 1, read_mode::sequential, size_limit::automatic_diff,
         "Automatic diff size limit exceeded"},
        {0x3FF00000, read_mode::mappable, size_limit::diff, "mapped"},
        {0x3FF00001, read_mode::mappable, size_limit::diff, "Diff size limit exceeded"},
        {0x3FF00001, read_mode::mappable, size_limit::automatic_diff, "Diff size limit exceeded"},
        {0, read_mode::mappable, size_limit::none, "copied"},
        {0, read_mode::sequential, size_limit::automatic_diff, "copied"},
        // Pack and index files are mapped at any size but none.
        {1, read_mode::mapped, size_limit::none, "mapped"},
        {MiB - 1, read_mode::mapped, size_limit::none, "mapped"},
        {0, read_mode::mapped, size_limit::none, "copied"},
        {GiB + 1, read_mode::mapped, size_limit::object, "Object size limit exceeded"},
    };
    for (const limit_case& c : cases) {
        const std::string path = sparse_file(dir, c.size);
        auto read = fs.read_file(path, true, c.mode, c.limit);
        EXPECT_EQ(outcome(std::move(read)), c.expected)
            << "size " << c.size << " mode " << int(c.mode) << " limit " << int(c.limit);
        // Removed right away so that the large files do not pile up, and so that the next case of
        // the same size starts with a new one.
        unlink(path.c_str());
    }
}

TEST(posix_file_system, reads_content_and_reports_failures_by_name) {
    temp_dir dir;
    posix_file_system fs;
    // The length is given explicitly because the text contains a NUL; without it the string would
    // end after "binary" and the test would not notice a read that stops there.
    const std::string content = std::string("binary\0bytes\n", 13);
    write_file(dir / "f", content);
    auto copied = fs.read_file(dir / "f", true, read_mode::sequential, size_limit::none);
    ASSERT_TRUE(copied.ok());
    EXPECT_EQ(copied.value()->bytes().to_string(), content);

    std::string big(3 * MiB, 'x');
    // Marks the start of each 4096-byte block with a letter that changes from block to block, so
    // that a mapping with shifted or repeated blocks differs from the expected bytes.
    for (size_t i = 0; i < big.size(); i += 4096)
        big[i] = static_cast<char>('a' + (i / 4096) % 26);
    write_file(dir / "big", big);
    auto mapped = fs.read_file(dir / "big", true, read_mode::mappable, size_limit::none);
    ASSERT_TRUE(mapped.ok());
    EXPECT_TRUE(mapped.value()->bytes() == substring(big));

    mkdir((dir / "directory").c_str(), 0755);
    mkfifo((dir / "fifo").c_str(), 0644);
    // All four failures share one message. The fifo has no writer, so a plain blocking open would
    // hang the test here; the read has to refuse it and return.
    for (const std::string& path : {std::string(), dir / "missing", dir / "directory", dir / "fifo"}) {
        auto failed = fs.read_file(path, true, read_mode::sequential, size_limit::none);
        ASSERT_FALSE(failed.ok()) << path;
        EXPECT_EQ(failed.error().message, "CreateFile failed") << path;
        EXPECT_STREQ(failed.error().location.function, "read_file");
    }
}

TEST(posix_file_system, links_read_as_their_target_text_unless_followed) {
    temp_dir dir;
    posix_file_system fs;
    write_file(dir / "target.txt", "content");
    ASSERT_EQ(symlink("target.txt", (dir / "link").c_str()), 0);
    ASSERT_EQ(symlink("nowhere/at all", (dir / "dangling").c_str()), 0);
    // 3000 bytes is more than a small fixed buffer holds but still below PATH_MAX, so the link can
    // be created. Its target need not exist, since only the text is read.
    const std::string long_target(3000, 'n');
    ASSERT_EQ(symlink(long_target.c_str(), (dir / "long").c_str()), 0);

    auto followed = fs.read_file(dir / "link", true, read_mode::sequential, size_limit::none);
    ASSERT_TRUE(followed.ok());
    EXPECT_EQ(followed.value()->bytes().to_string(), "content");
    struct link_case {
        const char* name;
        std::string text;
    };
    // With follow_symlinks false a link gives its target text, even when it is dangling, and an
    // ordinary file still gives its content.
    for (const link_case& c : {link_case{"link", "target.txt"}, link_case{"dangling", "nowhere/at all"},
                               link_case{"long", long_target}, link_case{"target.txt", "content"}}) {
        auto read = fs.read_file(dir / c.name, false, read_mode::sequential, size_limit::automatic_diff);
        ASSERT_TRUE(read.ok()) << c.name;
        EXPECT_EQ(read.value()->bytes().to_string(), c.text) << c.name;
    }
    // Followed, the same dangling link has nothing to open, so the read fails.
    EXPECT_FALSE(fs.read_file(dir / "dangling", true, read_mode::sequential, size_limit::none).ok());
}

// A work tree deep in folders with long names: the paths pass PATH_MAX (twice over, so that more
// than one stretch of folders is opened), as git reaches them relative to a folder.
TEST(posix_file_system, reaches_paths_longer_than_path_max) {
    temp_dir dir;
    posix_file_system fs;
    std::string deep = dir.path();
    std::string upper_half, lower_half;
    // The tree is built one folder at a time relative to an open descriptor, because mkdir and
    // open with the full path would fail with ENAMETOOLONG. O_CLOEXEC keeps the descriptors out of
    // child processes.
    int folder = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    for (int i = 0; i < 40; ++i) {
        // Each name has 241 or 242 bytes, below the usual limit of 255 for one name. The number in
        // front makes the levels distinct, so a level skipped or repeated by the reader leads to a
        // path that does not exist.
        const std::string name = std::to_string(i) + std::string(240, 'd');
        ASSERT_EQ(mkdirat(folder, name.c_str(), 0755), 0);
        const int next = openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // The parent is closed as soon as the child is open, so only one descriptor is held at
        // each level.
        close(folder);
        folder = next;
        ASSERT_GE(folder, 0);
        deep += "/" + name;
        (i < 20 ? upper_half : lower_half) += (i == 0 || i == 20 ? "" : "/") + name;
    }
    ASSERT_GT(deep.size(), 2u * PATH_MAX);
    const int file = openat(folder, "file.txt", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(file, 0);
    ASSERT_EQ(write(file, "deep content\n", 13), 13);
    close(file);
    ASSERT_EQ(symlinkat("file.txt", folder, "link"), 0);
    close(folder);

    // All three modes are tried because each must reach the long path, even though the file has
    // only 13 bytes.
    for (const read_mode mode : {read_mode::sequential, read_mode::mappable, read_mode::mapped}) {
        auto read = fs.read_file(deep + "/file.txt", false, mode, size_limit::automatic_diff);
        ASSERT_TRUE(read.ok()) << read.error().message;
        EXPECT_EQ(read.value()->bytes().to_string(), "deep content\n");
    }
    auto link_text = fs.read_file(deep + "/link", false, read_mode::sequential, size_limit::none);
    ASSERT_TRUE(link_text.ok());
    EXPECT_EQ(link_text.value()->bytes().to_string(), "file.txt");
    auto followed = fs.read_file(deep + "/link", true, read_mode::sequential, size_limit::none);
    ASSERT_TRUE(followed.ok());
    EXPECT_EQ(followed.value()->bytes().to_string(), "deep content\n");
    auto missing = fs.read_file(deep + "/missing", false, read_mode::sequential, size_limit::none);
    ASSERT_FALSE(missing.ok());
    // The kind separates a file that is really absent from a path refused for its length, which
    // would also fail.
    EXPECT_EQ(missing.error().kind, error_kind::not_found);

    file_stat out;
    const std::string file_path = deep + "/file.txt";
    ASSERT_TRUE(fs.stat(file_path.data(), file_path.size(), out));
    EXPECT_EQ(out.size, 13u);
    EXPECT_EQ(out.kind, file_kind::file);
    const std::string link_path = deep + "/link";
    ASSERT_TRUE(fs.stat(link_path.data(), link_path.size(), out));
    EXPECT_EQ(out.kind, file_kind::symlink);
    EXPECT_TRUE(fs.is_directory(deep));

    memory_arena arena(4096, 65536);
    std::vector<dir_entry> entries;
    fs.list_directory(substring(deep), substring(), false, entries, arena);
    std::vector<std::string> names;
    for (const dir_entry& entry : entries)
        names.emplace_back(entry.name, entry.name_length);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"file.txt", "link"}));
    std::vector<dir_entry> files;
    std::vector<substring> directories;
    const std::string root = dir / upper_half;
    fs.list_files(substring(root), substring(lower_half), files, directories, arena);
    // Both the file and the link to it count as files. Their order is open, but each name starts
    // with the folder part passed in, so checking the first one is enough.
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(std::string(files[0].name, files[0].name_length).substr(0, lower_half.size()), lower_half);
}

TEST(posix_file_system, lists_directories_with_kinds_and_stats) {
    temp_dir dir;
    posix_file_system fs;
    write_file(dir / "tree/plain", "12345");
    write_file(dir / "tree/tool", "#!/bin/sh\n");
    chmod((dir / "tree/tool").c_str(), 0755);
    write_file(dir / "tree/sub/deep/file", "x");
    ASSERT_EQ(symlink("sub", (dir / "tree/sub-link").c_str()), 0);
    ASSERT_EQ(symlink("plain", (dir / "tree/file-link").c_str()), 0);

    memory_arena arena(4096, 4096);
    std::vector<dir_entry> entries;
    fs.list_directory(dir / "tree", "", false, entries, arena);
    // The listing comes in the order the file system returns, so it is sorted before it is joined
    // into one string.
    std::sort(entries.begin(), entries.end(), [](const dir_entry& a, const dir_entry& b) {
        return std::string(a.name, a.name_length) < std::string(b.name, b.name_length);
    });
    std::string listing;
    // Adds the byte just behind each name and the flags to the text, so one comparison checks all
    // of them. The expected flags are 0 for a plain file, 1 for a folder, 2 for a link and 4 for
    // an executable: "sub" becomes "sub[/]1", while the link to it has a NUL and 2.
    for (const dir_entry& e : entries)
        listing += std::string(e.name, e.name_length) + "[" + e.name[e.name_length] + "]" +
                   std::to_string(e.flags) + " ";
    // Only real directories get the '/' behind their name.
    EXPECT_EQ(listing, std::string("file-link[") + '\0' + "]2 plain[" + '\0' + "]0 sub[/]1 sub-link[" + '\0' +
                           "]2 tool[" + '\0' + "]4 ");

    struct stat status;
    ASSERT_EQ(lstat((dir / "tree/plain").c_str(), &status), 0);
    const auto plain = std::find_if(entries.begin(), entries.end(),
                                    [](const dir_entry& e) { return std::strcmp(e.name, "plain") == 0; });
    EXPECT_EQ(plain->size, 5u);
    // Times are nanoseconds since the epoch in one number. The seconds are widened to 64 bits
    // before the multiplication, which would overflow in 32 bits.
    EXPECT_EQ(plain->mtime, int64_t(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec);
    EXPECT_EQ(plain->ctime, int64_t(status.st_ctim.tv_sec) * 1000000000 + status.st_ctim.tv_nsec);
    EXPECT_EQ(plain->inode, status.st_ino);
    EXPECT_EQ(plain->device, status.st_dev);

    // The breadth-first walk of list_files: files relative to the root, directories in full.
    std::vector<dir_entry> files;
    std::vector<substring> directories;
    const std::string root = dir / "tree";
    fs.list_files(root, "", files, directories, arena);
    // The loop uses an index and reads size() each time because list_files appends to the vector
    // it walks; iterators would become invalid when it grows. Folders found in one step are
    // visited later, which gives the breadth-first order. Links to folders are entered too, and
    // the loop keeps no record of visited ones, so a link back to a parent in this tree would keep
    // it going.
    for (size_t i = 0; i < directories.size(); ++i) {
        const std::string full = directories[i].to_string();
        // Cuts the root and its slash off the full path: "<root>/sub/deep" becomes "sub/deep", the
        // form list_files takes as its second argument.
        fs.list_files(root, substring(full.data() + root.size() + 1, full.data() + full.size()), files,
                      directories, arena);
    }
    std::vector<std::string> file_names, directory_names;
    for (const dir_entry& e : files)
        file_names.emplace_back(e.name, e.name_length);
    for (substring d : directories)
        directory_names.push_back(d.to_string().substr(root.size() + 1));
    std::sort(file_names.begin(), file_names.end());
    std::sort(directory_names.begin(), directory_names.end());
    // The file below "sub" appears twice, once by its real path and once through "sub-link".
    EXPECT_EQ(file_names, (std::vector<std::string>{"file-link", "plain", "sub-link/deep/file",
                                                    "sub/deep/file", "tool"}));
    EXPECT_EQ(directory_names, (std::vector<std::string>{"sub", "sub-link", "sub-link/deep", "sub/deep"}));

    std::vector<dir_entry> none;
    // A missing folder gives an empty list; the call has no return value that could report it.
    fs.list_directory(dir / "missing", "", false, none, arena);
    EXPECT_TRUE(none.empty());
}

// Loose objects are many and only their names matter: plain files in objects/xx go without a
// stat, while links and folders there, and files anywhere else, are described as before.
TEST(posix_file_system, list_files_names_loose_objects_without_a_stat) {
    temp_dir dir;
    posix_file_system fs;
    memory_arena arena(4096, 65536);
    // Two characters of folder and 38 of file name make the 40 hex digits of a SHA-1 id, the form
    // of git's loose objects.
    const std::string loose = "objects/ab/" + std::string(38, 'c');
    for (const char* folder : {"objects", "objects/ab", "objects/ab/odd", "objects/pack"})
        mkdir((dir / folder).c_str(), 0755);
    write_file(dir / loose, "zzzz");
    write_file(dir / "objects/pack/pack-1.idx", "index");
    // Link targets are relative to the folder holding the link, so "../pack" from objects/ab is
    // objects/pack.
    ASSERT_EQ(symlink("../pack", (dir / "objects/ab/folder-link").c_str()), 0);
    ASSERT_EQ(symlink("../pack/pack-1.idx", (dir / "objects/ab/file-link").c_str()), 0);

    std::vector<dir_entry> files;
    std::vector<substring> directories;
    // Each call lists one folder without descending. The second one covers a folder next to
    // objects/xx, where files still need their size and time.
    fs.list_files(dir.path(), "objects/ab", files, directories, arena);
    fs.list_files(dir.path(), "objects/pack", files, directories, arena);
    std::vector<std::string> directory_names;
    for (substring d : directories)
        directory_names.push_back(d.to_string().substr(dir.path().size() + 1));
    std::sort(directory_names.begin(), directory_names.end());
    EXPECT_EQ(directory_names, (std::vector<std::string>{"objects/ab/folder-link", "objects/ab/odd"}));
    auto find = [&](const std::string& name) {
        return std::find_if(files.begin(), files.end(), [&](const dir_entry& e) { return e.name == name; });
    };
    ASSERT_NE(find(loose), files.end());
    // Only the name and the flags of the loose object are checked, because its size and times are
    // not filled in from a stat.
    EXPECT_EQ(find(loose)->flags, 0u);
    ASSERT_NE(find("objects/ab/file-link"), files.end());
    EXPECT_EQ(find("objects/ab/file-link")->size, 5u); // the link followed
    ASSERT_NE(find("objects/pack/pack-1.idx"), files.end());
    // Size 5 and a time other than zero show that this file was described in full.
    EXPECT_EQ(find("objects/pack/pack-1.idx")->size, 5u);
    EXPECT_NE(find("objects/pack/pack-1.idx")->mtime, 0);
    EXPECT_EQ(files.size(), 3u);
}

TEST(posix_file_system, stat_describes_the_path_itself) {
    temp_dir dir;
    posix_file_system fs;
    write_file(dir / "file", "abc");
    mkdir((dir / "dir").c_str(), 0755);
    ASSERT_EQ(symlink("file", (dir / "file-link").c_str()), 0);
    ASSERT_EQ(symlink("dir", (dir / "dir-link").c_str()), 0);
    struct stat_case {
        const char* name;
        file_kind kind;
    };
    for (const stat_case& c :
         {stat_case{"file", file_kind::file}, stat_case{"dir", file_kind::directory},
          stat_case{"file-link", file_kind::symlink}, stat_case{"dir-link", file_kind::directory_symlink}}) {
        const std::string path = dir / c.name;
        file_stat out;
        ASSERT_TRUE(fs.stat(path.data(), path.size(), out)) << c.name;
        EXPECT_EQ(out.kind, c.kind) << c.name;
    }
    const std::string file = dir / "file";
    file_stat out;
    ASSERT_TRUE(fs.stat(file.data(), file.size(), out));
    EXPECT_EQ(out.size, 3u);
    const std::string missing = dir / "missing";
    file_stat untouched;
    // The value 77 is a marker: a failed stat must return false and leave the caller's struct as
    // it was.
    untouched.size = 77;
    EXPECT_FALSE(fs.stat(missing.data(), missing.size(), untouched));
    EXPECT_EQ(untouched.size, 77u);

    EXPECT_TRUE(fs.is_directory(dir / "dir"));
    // Unlike stat, is_directory follows links, so a link to a folder counts as one.
    EXPECT_TRUE(fs.is_directory(dir / "dir-link"));
    EXPECT_FALSE(fs.is_directory(dir / "file"));
    EXPECT_FALSE(fs.is_directory(dir / "missing"));
}
