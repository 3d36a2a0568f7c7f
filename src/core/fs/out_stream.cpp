// FileOutStream over POSIX calls: an exclusive 0600 temporary, fsync, the target's mode, rename
// and an fsync of the folder.
#include "core/fs/out_stream.h"

#include "core/fs/path.h"
#include "core/fs/temporary_file.h"
#include "core/system/process.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Before a temporary name is given up on, as many attempts as the names allow.
constexpr int temporary_attempts = 100;

// Looks at the owner's write bit alone: 0444 counts as read-only, 0644 does not, whoever is
// running the program.
bool is_read_only(const struct stat& status) {
    return (status.st_mode & S_IWUSR) == 0;
}

// The permission bits of a file that is created without a template: 0666 less the umask.
mode_t new_file_mode() {
    mode_t mask = 022;
    // The umask system call can only report the mask by setting a new one for the whole process,
    // so it is read from /proc instead; 022 stands in when that fails.
    if (FILE* status = fopen("/proc/self/status", "re")) {
        char line[128];
        while (fgets(line, sizeof line, status) != nullptr) {
            unsigned value = 0;
            if (sscanf(line, "Umask: %o", &value) == 1) {
                mask = static_cast<mode_t>(value);
                break;
            }
        }
        fclose(status);
    }
    // With a mask of 022 this gives 0666 & ~022 = 0644.
    return 0666 & ~mask;
}

void sync_folder_of(const std::string& path) {
    const substring directory = path_directory(substring(path));
    const std::string folder = directory.empty() ? std::string(".") : directory.to_string();
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

} // namespace

// Opens either a temporary file or the target itself. From here on an empty temporary_ means the
// target is written directly, and commit and the destructor go by that. lstat does not follow a
// symlink, so one is never taken for a hard-linked file.
FileOutStream::FileOutStream(const std::string& path, int32_t flags, const temporary_name_fn& names)
    : target_(path), flags_(flags) {
    if ((flags_ & out_stream_atomic) != 0) {
        struct stat status {};
        // A target with more than one hard link is written in place, so every name sees the text.
        const bool linked =
            lstat(target_.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_nlink > 1;
        if (!linked) {
            int error = 0;
            fd_ = create_temporary_beside(substring(target_), temporary_attempts, 0600, names, temporary_,
                                          error);
            if (fd_ < 0 && error == EEXIST) {
                // Every name was taken: someone is interfering, so nothing is written at all.
                keep_error(EEXIST);
                return;
            }
        }
    }
    // Reached without a descriptor when atomic writing was not asked for, when the target has
    // several hard links, or when the folder refused a new file for a reason other than a taken
    // name.
    if (fd_ < 0) {
        open_direct();
    }
}

FileOutStream::~FileOutStream() {
    if (fd_ >= 0) {
        close(fd_);
    }
    if (!temporary_.empty()) {
        unlink(temporary_.c_str());
    }
}

// Opens without O_TRUNC; the old text is dropped by ftruncate once a descriptor is held. A stream
// that fails here keeps fd_ at -1, which makes write return 0 and commit report the kept error.
void FileOutStream::open_direct() {
    fd_ = open(target_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0 && (errno == EACCES || errno == EPERM)) {
        // errno is copied before stat and chmod can overwrite it.
        int error = errno;
        struct stat status {};
        if (stat(target_.c_str(), &status) == 0) {
            if (is_read_only(status) && (flags_ & out_stream_clear_read_only) != 0) {
                chmod(target_.c_str(), status.st_mode | S_IWUSR);
            }
            fd_ = open(target_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
            error = errno;
        }
        if (fd_ < 0) {
            keep_error(error);
            return;
        }
    }
    if (fd_ < 0) {
        keep_error(errno);
        return;
    }
    if (ftruncate(fd_, 0) != 0) {
        keep_error(errno);
        close(fd_);
        fd_ = -1;
    }
}

// Later errors are often consequences of the first one, so only the first is kept for commit to
// report.
void FileOutStream::keep_error(int error) {
    if (first_error_ == 0) {
        first_error_ = error;
    }
}

size_t FileOutStream::write(const void* data, size_t count) {
    if (count == 0 || data == nullptr || fd_ < 0) {
        return 0;
    }
    const auto* bytes = static_cast<const char*>(data);
    size_t written = 0;
    while (written < count) {
        // The kernel may take fewer bytes than asked. With count 10 and a first result of 4, the
        // next round writes 6 bytes from bytes + 4.
        const ssize_t n = ::write(fd_, bytes + written, count - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // A write that stops short (a full disk, a size limit) is a failed save.
            keep_error(n < 0 ? errno : ENOSPC);
            return 0;
        }
        written += static_cast<size_t>(n);
    }
    return written;
}

// Returns false so that commit can end with it directly. Clearing temporary_ after the unlink
// keeps the destructor from removing the name a second time.
bool FileOutStream::fail(std::string& message, int32_t& status, int32_t code, std::string text) {
    message = std::move(text);
    status = code;
    if (!temporary_.empty()) {
        unlink(temporary_.c_str());
        temporary_.clear();
    }
    return false;
}

// The order matters: flush the data, set the mode through the open descriptor, close, check the
// target, and only then rename. Any error up to the close leaves an atomically written target as
// it was.
bool FileOutStream::commit(std::string& message, int32_t& status) {
    message.clear();
    status = commit_succeeded;
    if (fd_ < 0) {
        struct stat target {};
        if ((first_error_ == EACCES || first_error_ == EPERM) && stat(target_.c_str(), &target) == 0 &&
            is_read_only(target)) {
            return fail(message, status, commit_write_protected, target_ + " is write-protected");
        }
        // No kept error means the stream was already committed, and EBADF is reported for that.
        return fail(message, status, commit_failed,
                    system_error_text(first_error_ != 0 ? first_error_ : EBADF));
    }
    // The data has to reach the disk before the rename, or a crash could leave the target's name
    // on an incomplete file.
    if (fsync(fd_) != 0) {
        keep_error(errno);
    }
    struct stat target {};
    const bool target_exists = lstat(target_.c_str(), &target) == 0;
    bool replace_read_only = false;
    if (!temporary_.empty() && first_error_ == 0) {
        // The temporary was created as 0600 and takes the target's bits here. A 0444 target with
        // out_stream_clear_read_only ends as 0444 | 0200 = 0644.
        mode_t mode = target_exists ? target.st_mode & 07777 : new_file_mode();
        if (target_exists && S_ISREG(target.st_mode) && is_read_only(target) &&
            (flags_ & out_stream_clear_read_only) != 0) {
            mode |= S_IWUSR;
            replace_read_only = true;
        }
        if (!target_exists || !S_ISLNK(target.st_mode)) {
            if (fchmod(fd_, mode) != 0) {
                keep_error(errno);
            }
        }
    }
    // Some file systems report a delayed write error only at close, so its result counts as well.
    if (close(fd_) != 0) {
        keep_error(errno);
    }
    // Reset even after a failed close, so the destructor does not close a number that may by then
    // belong to another file.
    fd_ = -1;
    if (first_error_ != 0) {
        return fail(message, status, commit_failed, system_error_text(first_error_));
    }
    if (temporary_.empty()) {
        return true;
    }
    // rename would replace the link itself and not the file it points to, so a symlink is refused.
    if (target_exists && S_ISLNK(target.st_mode)) {
        return fail(message, status, commit_symlink, target_ + " is a symlink");
    }
    // rename needs write permission on the folder, not on the file, so without this test a
    // read-only target would be replaced.
    if (target_exists && S_ISREG(target.st_mode) && is_read_only(target) && !replace_read_only) {
        return fail(message, status, commit_write_protected, "Access Denied");
    }
    if (rename(temporary_.c_str(), target_.c_str()) != 0) {
        const int error = errno;
        return fail(message, status, commit_failed,
                    "rename(" + temporary_ + ", " + target_ + ") failed, " + system_error_text(error));
    }
    // The name is gone after the rename; left set, it would be unlinked by the destructor.
    temporary_.clear();
    sync_folder_of(target_);
    return true;
}
