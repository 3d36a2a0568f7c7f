// FileOutStream in temporary folders: atomic replacement keeping the mode, hard links written in
// place, symbolic links refused, read-only targets (as an unprivileged user), failed writes and
// taken temporary names, none of which may change the old file or leave a temporary behind.
#include "core/fs/out_stream.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <set>
#include <string>

namespace {

using test_support::read_file;
using test_support::temp_dir;
using test_support::write_file;

// An unprivileged user: root opens read-only files for writing regardless of their bits.
constexpr uid_t unprivileged = 65534;

// Lists hidden names as well, so a forgotten temporary, whose name starts with a dot, shows up in
// the comparisons. A folder that cannot be opened gives an empty set.
std::set<std::string> entries_of_folder(const std::string& directory) {
    std::set<std::string> names;
    if (DIR* dir = opendir(directory.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) {
                names.insert(entry->d_name);
            }
        }
        closedir(dir);
    }
    return names;
}

// Uses lstat, so a link would report its own mode, and keeps the set-id and sticky bits beside the
// permissions.
mode_t mode_of(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

// The defaults describe a failure, so a save that never reports back cannot pass for a success.
struct save_result {
    bool ok = false;
    int32_t status = -1;
    std::string message;
};

// The result of write is ignored on purpose: an error met while writing is reported by commit,
// whose answer is returned.
save_result save(const std::string& path, int32_t flags, const std::string& text) {
    FileOutStream stream(path, flags);
    stream.write(text.data(), text.size());
    save_result result;
    result.ok = stream.commit(result.message, result.status);
    return result;
}

// Runs body in a child process and hands its result back through a pipe.
template <class Body>
save_result in_child(Body body) {
    int channel[2];
    EXPECT_EQ(pipe(channel), 0);
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        const save_result result = body();
        const std::string reply =
            std::to_string(result.ok) + " " + std::to_string(result.status) + " " + result.message;
        (void)!::write(channel[1], reply.data(), reply.size());
        // Leaves without running destructors, so the child does not delete the temporary folder
        // whose object it copied from the parent.
        _exit(0);
    }
    // The parent's copy of the write end must be closed, or the read loop below would never see
    // the end of the data.
    close(channel[1]);
    std::string reply;
    char buffer[512];
    // Reads to the end before waiting for the child, so a long reply cannot fill the pipe and
    // block both processes.
    for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;) {
        reply.append(buffer, static_cast<size_t>(n));
    }
    close(channel[0]);
    int status = 0;
    EXPECT_TRUE(test_support::wait_for_child(child, status));
    save_result result;
    size_t at = 0;
    result.ok = reply.size() > 0 && reply[0] == '1';
    // Only the first two spaces separate fields, so the message may contain more. In "0 -2 cannot
    // drop privileges" they stand at 1 and 4: the status is the two characters from 2, and the
    // message starts at 5.
    at = reply.find(' ');
    const size_t second = reply.find(' ', at + 1);
    // A child that died without replying leaves both searches empty-handed, and the result keeps
    // its status of -1.
    if (at != std::string::npos && second != std::string::npos) {
        result.status = std::stoi(reply.substr(at + 1, second - at - 1));
        result.message = reply.substr(second + 1);
    }
    return result;
}

TEST(file_out_stream, saves_replace_the_target_and_keep_its_mode) {
    temp_dir dir;
    for (int32_t flags : {0, out_stream_atomic}) {
        const std::string existing = dir / ("existing" + std::to_string(flags));
        // The old text is the longer one, so a save in place that did not shorten the file would
        // leave part of it behind.
        write_file(existing, "old text that is longer than the new one");
        ASSERT_EQ(chmod(existing.c_str(), 0640), 0);
        const save_result replaced = save(existing, flags, "new");
        EXPECT_TRUE(replaced.ok) << replaced.message;
        EXPECT_EQ(replaced.status, commit_succeeded);
        EXPECT_EQ(read_file(existing), "new");
        EXPECT_EQ(mode_of(existing), 0640u);

        const std::string fresh = dir / ("fresh" + std::to_string(flags));
        EXPECT_TRUE(save(fresh, flags, "made").ok);
        EXPECT_EQ(read_file(fresh), "made");
        // The umask can only be read by setting it, so it is set to zero and put back at once.
        const mode_t mask = umask(0);
        umask(mask);
        EXPECT_EQ(mode_of(fresh), 0666u & ~mask) << "a new file gets the ordinary mode, not the temporary's";
    }
    // The file names end in the numeric flags, so this list relies on out_stream_atomic being 1.
    EXPECT_EQ(entries_of_folder(dir.path()),
              (std::set<std::string>{"existing0", "existing1", "fresh0", "fresh1"}));

    // While being written the temporary is private to the owner and named unpredictably.
    FileOutStream pending(dir / "existing1", out_stream_atomic);
    ASSERT_FALSE(pending.temporary_path().empty());
    EXPECT_EQ(mode_of(pending.temporary_path()), 0600u);
    // Position 0 means the temporary lies in the target's own folder, which keeps the final rename
    // within one file system.
    EXPECT_EQ(pending.temporary_path().find(dir / ".velv"), 0u);
}

TEST(file_out_stream, hard_links_are_written_in_place) {
    temp_dir dir;
    const std::string first = dir / "first";
    const std::string second = dir / "second";
    write_file(first, "old");
    ASSERT_EQ(link(first.c_str(), second.c_str()), 0);
    FileOutStream stream(first, out_stream_atomic);
    // No temporary is used, because renaming one over first would give that name a new file and
    // leave second with the old text.
    EXPECT_TRUE(stream.temporary_path().empty());
    stream.write("shared", 6);
    std::string message;
    int32_t status = -1;
    EXPECT_TRUE(stream.commit(message, status));
    EXPECT_EQ(read_file(first), "shared");
    EXPECT_EQ(read_file(second), "shared");
}

TEST(file_out_stream, a_symbolic_link_is_refused_and_left_alone) {
    temp_dir dir;
    const std::string target = dir / "real";
    const std::string link_path = dir / "link";
    write_file(target, "real text");
    ASSERT_EQ(symlink("real", link_path.c_str()), 0);
    const save_result result = save(link_path, out_stream_atomic, "through the link");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.status, commit_symlink);
    EXPECT_EQ(result.message, link_path + " is a symlink");
    EXPECT_EQ(read_file(target), "real text");
    char text[16] = {};
    // readlink returns the length, here the four letters of "real", and adds no terminator. The
    // spare zero byte at the end of the array supplies one.
    EXPECT_EQ(readlink(link_path.c_str(), text, sizeof text - 1), 4);
    EXPECT_STREQ(text, "real");
    EXPECT_EQ(entries_of_folder(dir.path()), (std::set<std::string>{"link", "real"}));
}

TEST(file_out_stream, read_only_targets_need_the_flag) {
    temp_dir dir;
    // The save runs as another user, who needs write permission on the folder to create a
    // temporary there and rename it.
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    struct case_ {
        int32_t flags;
        bool ok;
        int32_t status;
        std::string message; // after the target's path when it starts with a space
    };
    // The plain and the atomic save refuse with the same status but with different messages, so
    // callers should go by the status.
    const case_ cases[] = {
        {0, false, commit_write_protected, " is write-protected"},
        {out_stream_atomic, false, commit_write_protected, "Access Denied"},
        {out_stream_clear_read_only, true, commit_succeeded, ""},
        {out_stream_atomic | out_stream_clear_read_only, true, commit_succeeded, ""},
    };
    for (const case_& c : cases) {
        const std::string target = dir / ("locked" + std::to_string(c.flags));
        write_file(target, "kept");
        // The unprivileged user must own the file, since only the owner or root may change its
        // mode. Giving the file away itself takes root, so this test needs to run as root.
        ASSERT_EQ(chown(target.c_str(), unprivileged, unprivileged), 0);
        ASSERT_EQ(chmod(target.c_str(), 0444), 0);
        const save_result result = in_child([&] {
            // The group is dropped first: once the user has changed, the process no longer has the
            // right to change its group.
            if (setgid(unprivileged) != 0 || setuid(unprivileged) != 0) {
                return save_result{false, -2, "cannot drop privileges"};
            }
            return save(target, c.flags, "changed");
        });
        EXPECT_EQ(result.ok, c.ok) << c.flags << " " << result.message;
        EXPECT_EQ(result.status, c.status) << c.flags;
        // A message that starts with a space is only the end of the expected text, and the
        // target's path goes in front. "Access Denied" is compared as it stands.
        EXPECT_EQ(result.message, c.message.empty() || c.message[0] != ' ' ? c.message : target + c.message);
        EXPECT_EQ(read_file(target), c.ok ? "changed" : "kept") << c.flags;
        if (c.ok) {
            // 0444 plus the owner's write bit, 0200, gives 0644; group and others gain nothing.
            EXPECT_EQ(mode_of(target), 0644u) << "only the owner's write bit is added";
        }
    }
    for (const std::string& name : entries_of_folder(dir.path())) {
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    }
}

TEST(file_out_stream, a_folder_that_refuses_new_files_is_written_in_place) {
    temp_dir dir;
    // Others may pass through the folder but not write in it, so the child can reach the target
    // below.
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    const std::string folder = dir / "closed";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const std::string target = folder + "/file";
    write_file(target, "old");
    // Only the file is handed over. Its folder stays with the test's own user at 0755, so the
    // child can write the file but cannot create a temporary beside it.
    ASSERT_EQ(chown(target.c_str(), unprivileged, unprivileged), 0);
    const save_result result = in_child([&] {
        if (setgid(unprivileged) != 0 || setuid(unprivileged) != 0) {
            return save_result{false, -2, "cannot drop privileges"};
        }
        return save(target, out_stream_atomic, "in place");
    });
    EXPECT_TRUE(result.ok) << result.message;
    EXPECT_EQ(read_file(target), "in place");
}

TEST(file_out_stream, failures_leave_the_old_file_and_no_temporary) {
    temp_dir dir;
    const std::string target = dir / "big";
    write_file(target, "old content");
    // A file size limit makes the write stop part of the way through.
    const save_result limited = in_child([&] {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{100, 100};
        setrlimit(RLIMIT_FSIZE, &limit);
        FileOutStream stream(target, out_stream_atomic);
        const std::string data(10000, 'x');
        stream.write(data.data(), data.size());
        save_result result;
        result.ok = stream.commit(result.message, result.status);
        return result;
    });
    EXPECT_FALSE(limited.ok);
    EXPECT_EQ(limited.status, commit_failed);
    // The system error of the failed write must be kept until commit, which is where the caller
    // learns of it.
    EXPECT_EQ(limited.message, strerror(EFBIG));
    EXPECT_EQ(read_file(target), "old content");

    // Every temporary name taken: nothing is written, not even in place.
    write_file(dir / ".taken.tmp", "someone else's");
    // The third argument supplies the temporary names. It ignores the attempt number and gives the
    // same taken name each time, so no retry can succeed.
    FileOutStream blocked(target, out_stream_atomic, [](int) { return std::string(".taken.tmp"); });
    // The stream has nowhere to write, so it accepts none of the three bytes; the reason follows
    // from commit.
    EXPECT_EQ(blocked.write("new", 3), 0u);
    std::string message;
    int32_t status = -1;
    EXPECT_FALSE(blocked.commit(message, status));
    EXPECT_EQ(status, commit_failed);
    EXPECT_EQ(message, strerror(EEXIST));
    EXPECT_EQ(read_file(target), "old content");
    EXPECT_EQ(read_file(dir / ".taken.tmp"), "someone else's");

    // A stream dropped without commit removes its temporary.
    {
        // Goes out of scope without a commit, so the destructor has to discard the temporary and
        // leave the target as it was.
        FileOutStream dropped(target, out_stream_atomic);
        dropped.write("partial", 7);
    }
    // A folder path cannot be opened for writing.
    const save_result folder = save(dir.path(), 0, "x");
    EXPECT_FALSE(folder.ok);
    EXPECT_EQ(folder.status, commit_failed);
    EXPECT_EQ(folder.message, strerror(EISDIR));
    EXPECT_EQ(read_file(target), "old content");
    // One listing covers the limited, the blocked and the dropped stream: besides the target, only
    // the file the test itself placed there may remain.
    EXPECT_EQ(entries_of_folder(dir.path()), (std::set<std::string>{"big", ".taken.tmp"}));
}

} // namespace
