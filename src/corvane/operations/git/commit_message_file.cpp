/*
 * Recovers commit messages from leftover files in a git directory. The folder is scanned by name
 * prefix, each regular file that matches is read whole, and the one with the latest modification
 * time is returned. Files that were read are deleted, including the older ones, so a second call
 * does not bring them back; files that could not be read stay.
 */
#include "corvane/operations/git/commit_message_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A message is a text a user typed: a file far larger than any is not one of ours.
constexpr off_t left_message_size_limit = 64 << 20;

std::optional<std::string> read_message(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    std::optional<std::string> text;
    // Checked on the open descriptor, so the type and size are those of the file being read. The
    // limit is 64 << 20, or 67108864 bytes.
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= left_message_size_limit) {
        // An empty file gives an empty text, which differs from nullopt and counts as read.
        text.emplace();
        char buffer[65536];
        for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) != 0;) {
            // A partial text is discarded, so the caller keeps the file instead of deleting it.
            if (n < 0) {
                text.reset();
                break;
            }
            text->append(buffer, static_cast<size_t>(n));
        }
    }
    close(fd);
    return text;
}

} // namespace

std::optional<std::string> take_left_commit_message(const std::string& git_dir) {
    DIR* folder = opendir(git_dir.c_str());
    if (!folder)
        return std::nullopt;
    std::optional<std::string> newest;
    struct timespec newest_time {};
    const std::string_view prefix = commit_message_file_prefix;
    while (const dirent* entry = readdir(folder)) {
        const std::string_view name = entry->d_name;
        if (name.substr(0, prefix.size()) != prefix)
            continue;
        const std::string path = git_dir + "/" + std::string(name);
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        std::optional<std::string> text = read_message(path);
        const bool newer =
            info.st_mtim.tv_sec > newest_time.tv_sec ||
            (info.st_mtim.tv_sec == newest_time.tv_sec && info.st_mtim.tv_nsec > newest_time.tv_nsec);
        if (!text)
            continue; // kept: what cannot be read now may be later
        // The first text read is taken whatever its time; after that only a strictly later time
        // replaces it, with nanoseconds deciding within the same second.
        if (!newest || newer) {
            newest = std::move(text);
            newest_time = info.st_mtim;
        }
        unlink(path.c_str());
    }
    closedir(folder);
    return newest;
}
