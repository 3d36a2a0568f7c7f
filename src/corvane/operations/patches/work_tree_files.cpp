// Creating and deleting work-tree files along folders opened one by one without following links.
#include "corvane/operations/patches/work_tree_files.h"

#include <cerrno>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Folds only ASCII A to Z, whatever the locale; all other bytes must match exactly. It lets
// is_safe_work_tree_path catch ".GIT" and ".Git", which a case-insensitive file system opens as
// the same folder as ".git".
bool equals_nocase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// Keeps empty components so that the path check can see them: "a//b" gives "a", "", "b", and "/a"
// gives "", "a". Even an empty path yields one empty part, so parts.back() is valid for callers.
std::vector<std::string> components_of(substring path) {
    std::vector<std::string> parts;
    const char* start = path.begin;
    for (const char* at = path.begin;; ++at) {
        // The end test comes first because the byte at path.end is not part of the text and must
        // not be read.
        if (at == path.end || *at == '/') {
            parts.emplace_back(start, at);
            if (at == path.end)
                break;
            start = at + 1;
        }
    }
    return parts;
}

// Owns one open descriptor, with a negative value for none. Copying is deleted because two owners
// would close the same number twice, and the second close could hit a file opened since.
class descriptor {
public:
    explicit descriptor(int fd = -1) : fd_(fd) {}
    descriptor(const descriptor&) = delete;
    descriptor& operator=(const descriptor&) = delete;
    ~descriptor() { reset(-1); }
    void reset(int fd) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }
    int get() const { return fd_; }

private:
    int fd_;
};

// O_NOFOLLOW guards only the last component of a name, so name must be a single component; that is
// why open_parent goes down folder by folder.
int open_folder_at(int parent, const char* name) {
    return ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

enum class walk_outcome { reached, missing, refused };

// Opens the folder that holds the path's last component into `folder`, one folder at a time and
// never through a link; with `create`, missing folders are made.
walk_outcome open_parent(const std::string& work_tree, const std::vector<std::string>& parts, bool create,
                         descriptor& folder) {
    // The work tree root is opened without O_NOFOLLOW, so the root itself may be a link; the ban
    // on links starts below it.
    folder.reset(::open(work_tree.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        return walk_outcome::refused;
    // Stops before the last part, which is left to the caller: "a/b/c" opens a, then b, and a
    // plain "c" stays in the root.
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        int next = open_folder_at(folder.get(), parts[i].c_str());
        if (next < 0 && errno == ENOENT) {
            if (!create)
                return walk_outcome::missing;
            // EEXIST means something appeared at the name since the failed open. The second open
            // then decides: a folder is entered, a link or file is refused.
            if (::mkdirat(folder.get(), parts[i].c_str(), 0777) != 0 && errno != EEXIST)
                return walk_outcome::refused;
            next = open_folder_at(folder.get(), parts[i].c_str());
        }
        if (next < 0)
            return walk_outcome::refused; // a link (ELOOP), a file (ENOTDIR) or no access
        // Closes the parent only now that the child is open, since openat and mkdirat needed it
        // until here.
        folder.reset(next);
    }
    return walk_outcome::reached;
}

} // namespace

bool write_to_descriptor(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t wrote = ::write(fd, data, size);
        if (wrote < 0 && errno == EINTR)
            continue;
        // A write of zero bytes counts as a failure, since retrying it could loop for ever.
        if (wrote <= 0)
            return false;
        data += wrote;
        size -= size_t(wrote);
    }
    return true;
}

bool is_safe_work_tree_path(substring path) {
    if (path.empty())
        return false;
    // Rejecting empty parts also refuses absolute paths and a trailing slash. Whole components are
    // compared, so ".gitignore" passes.
    for (const std::string& part : components_of(path))
        if (part.empty() || part == "." || part == ".." || equals_nocase(part, ".git"))
            return false;
    return true;
}

work_tree_entry find_work_tree_entry(const std::string& work_tree, const std::string& path) {
    if (!is_safe_work_tree_path(path))
        return work_tree_entry::unreachable;
    const std::vector<std::string> parts = components_of(path);
    descriptor folder;
    const walk_outcome walk = open_parent(work_tree, parts, false, folder);
    if (walk == walk_outcome::missing)
        return work_tree_entry::absent;
    if (walk == walk_outcome::refused)
        return work_tree_entry::unreachable;
    struct stat status;
    // AT_SYMLINK_NOFOLLOW describes a link itself rather than its target, so a link at the end
    // comes out as other, even when it points to a regular file.
    if (::fstatat(folder.get(), parts.back().c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? work_tree_entry::absent : work_tree_entry::unreachable;
    if (S_ISREG(status.st_mode))
        return work_tree_entry::file;
    return S_ISDIR(status.st_mode) ? work_tree_entry::folder : work_tree_entry::other;
}

bool create_work_tree_file(const std::string& work_tree, const std::string& path,
                           const std::string& content) {
    if (!is_safe_work_tree_path(path))
        return false;
    const std::vector<std::string> parts = components_of(path);
    descriptor folder;
    // Folders made on the way stay in place if a later step fails.
    if (open_parent(work_tree, parts, true, folder) != walk_outcome::reached)
        return false;
    // O_EXCL with O_CREAT fails on any entry already there, a dangling link included.
    const int fd = ::openat(folder.get(), parts.back().c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    bool written = write_to_descriptor(fd, content.data(), content.size());
    // Some file systems report a delayed write error only at close, so success is not settled
    // before it.
    if (::close(fd) != 0)
        written = false;
    // The file did not exist before: a part of the content is no version of it.
    if (!written)
        (void)::unlinkat(folder.get(), parts.back().c_str(), 0);
    return written;
}

bool delete_empty_work_tree_file(const std::string& work_tree, const std::string& path) {
    if (!is_safe_work_tree_path(path))
        return false;
    const std::vector<std::string> parts = components_of(path);
    descriptor folder;
    if (open_parent(work_tree, parts, false, folder) != walk_outcome::reached)
        return false;
    struct stat status;
    // A link fails the S_ISREG test because its own status is read, and a missing file ends here
    // too, with false.
    if (::fstatat(folder.get(), parts.back().c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(status.st_mode) || status.st_size != 0)
        return false;
    return ::unlinkat(folder.get(), parts.back().c_str(), 0) == 0;
}
