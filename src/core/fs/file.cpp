// Synchronous file operations over POSIX calls.
#include "core/fs/file.h"

#include "core/fs/file_pattern.h"
#include "core/fs/path.h"
#include "core/fs/temporary_file.h"
#include "core/memory/memory_arena.h"
#include "core/text/inline_buffer.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// Blocking file operations that report failure through their return values. The whole-file readers
// share one opening step, which checks type and size on the open descriptor, and one reading step,
// which accepts only the full length. Writing goes straight to the target, or to a temporary file
// that is renamed over it. Listings, tree walks and deletions first collect a directory's names
// and then examine each name relative to the open directory. The flag below is the only state kept
// between calls.
std::atomic<bool> ignore_inodes_flag{false};

// Seconds between 1601-01-01 and 1970-01-01.
constexpr int64_t file_time_epoch_offset = 11644473600;

// Counts steps of 100 nanoseconds since 1601. One second and 250 ns after the 1970 epoch gives
// 11644473601 * 10000000 + 2 = 116444736010000002; the remaining 50 ns are dropped.
int64_t to_file_time(const statx_timestamp& t) {
    return (static_cast<int64_t>(t.tv_sec) + file_time_epoch_offset) * 10000000 + t.tv_nsec / 100;
}

// ".git" is hidden, while "." and ".." are not, although they begin with a dot too.
bool is_hidden_name(substring name) {
    return !name.empty() && name[0] == '.' && name != substring(".") && name != substring("..");
}

// What a listing or stat reports about one entry. Links to directories report the directory
// they lead to together with the link flag; other links report their target (a dangling link
// reports itself).
struct entry_status {
    // When false, the other fields carry no information.
    bool exists = false;
    bool directory = false;
    // Set only together with directory: a link to a file is reported as that file, without a mark.
    bool link = false;
    struct statx data {};
};

entry_status status_at(int directory_fd, const char* name) {
    entry_status status;
    constexpr unsigned mask = STATX_BASIC_STATS | STATX_BTIME;
    // Looks at the name itself first, since a call that follows links could not tell that there
    // was one.
    if (statx(directory_fd, name, AT_SYMLINK_NOFOLLOW, mask, &status.data) != 0) {
        return status;
    }
    status.exists = true;
    if (S_ISLNK(status.data.stx_mode)) {
        struct statx target {};
        // The flags of 0 make this second call follow the link. If it fails, the link dangles:
        // data keeps describing the link itself, and both directory and link stay false.
        if (statx(directory_fd, name, 0, mask, &target) == 0) {
            status.data = target;
            status.directory = S_ISDIR(target.stx_mode);
            status.link = status.directory;
        }
        return status;
    }
    status.directory = S_ISDIR(status.data.stx_mode);
    return status;
}

uint32_t entry_flags(const entry_status& status, substring name) {
    return (status.directory ? file_flag_directory : 0) | (status.link ? file_flag_link : 0) |
           (is_hidden_name(name) ? file_flag_hidden : 0);
}

void fill_times(const struct statx& data, file_info& info) {
    info.size = static_cast<int64_t>(data.stx_size);
    info.last_write_time = to_file_time(data.stx_mtime);
    // Not every file system records a creation time. The mask tells whether the field was filled
    // in, and -1 stands for unknown.
    info.creation_time = (data.stx_mask & STATX_BTIME) ? to_file_time(data.stx_btime) : -1;
}

// An inode number is unique only within its device, so a file is identified by this value and the
// inode together.
uint64_t device_of(const struct statx& data) {
    return makedev(data.stx_dev_major, data.stx_dev_minor);
}

// The names in a directory other than "." and "..". False when it cannot be opened.
bool read_names(int directory_fd, std::vector<std::string>& names) {
    // fdopendir takes over the descriptor it is given and closedir closes it, so a copy is used
    // and the caller's stays open. Both share one read position: a second call on the same
    // directory_fd would start where this one ended.
    const int copy = dup(directory_fd);
    if (copy < 0) {
        return false;
    }
    DIR* directory = fdopendir(copy);
    if (directory == nullptr) {
        // The copy has not been taken over when fdopendir fails, so it must be closed here.
        close(copy);
        return false;
    }
    while (const dirent* entry = readdir(directory)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            names.emplace_back(entry->d_name);
        }
    }
    closedir(directory);
    return true;
}

// The text of a symbolic link, read into a buffer of initial bytes that doubles until the text
// fits. False (out untouched) when the link cannot be read.
bool read_link_text(const char* path, size_t initial, std::string& out) {
    std::string text(initial, '\0');
    for (;;) {
        const ssize_t n = readlink(path, text.data(), text.size());
        if (n < 0) {
            return false;
        }
        // readlink does not say when it cuts a text short, so a completely filled buffer counts as
        // too small. A 4-byte text with a 4-byte buffer returns 4, the buffer grows to 8, and the
        // next read returns 4 again and is accepted.
        if (static_cast<size_t>(n) < text.size()) {
            text.resize(static_cast<size_t>(n));
            out = std::move(text);
            return true;
        }
        text.resize(text.size() * 2);
    }
}

// Fails on anything but a directory, but follows a link in the last component; callers that must
// not follow one have to check beforehand.
int open_directory(const std::string& path) {
    return open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// Never follows a link below directory_fd: directories are opened with O_NOFOLLOW, and anything
// that is not a real directory (links included) is unlinked.
void delete_below(int directory_fd) {
    // All names are collected before the first removal, so the deletions cannot disturb the
    // reading of the directory. Failures are passed over; what is left shows when the parent
    // directory cannot be removed. Each level of depth keeps one descriptor open.
    std::vector<std::string> names;
    if (!read_names(directory_fd, names)) {
        return;
    }
    for (const std::string& name : names) {
        struct stat status {};
        if (fstatat(directory_fd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;
        }
        if (!S_ISDIR(status.st_mode)) {
            unlinkat(directory_fd, name.c_str(), 0);
            continue;
        }
        // O_NOFOLLOW covers the time since fstatat: if the name has become a link meanwhile, the
        // open fails and nothing behind it is deleted.
        const int child = openat(directory_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child >= 0) {
            delete_below(child);
            close(child);
        }
        // Tried even when the directory could not be opened, because an empty one can still be
        // removed.
        unlinkat(directory_fd, name.c_str(), AT_REMOVEDIR);
    }
}

} // namespace

// The result of fclose is lost here, which is why write_file releases its stream and closes it by
// hand.
void file_stream_closer::operator()(FILE* stream) const {
    fclose(stream);
}

// Translates an fopen-style mode into open() flags so that O_CLOEXEC is added to every file. "rb"
// needs an existing file, "wb" creates or empties one, "ab" creates one or appends, and "wbx"
// fails if the file exists. Returns null on failure.
file_stream open_file(const char* path, const char* mode) {
    enum { none, open_existing, open_always, create_new } disposition = none;
    bool read = false;
    bool write = false;
    bool append = false;
    bool truncate = false;
    for (const char* m = mode; *m != '\0'; ++m) {
        switch (*m) {
        case 'r':
            read = true;
            disposition = open_existing;
            break;
        case 'w':
            write = true;
            // Keeps an 'x' that came before the 'w', so the order of these two letters does not
            // matter.
            disposition = disposition == create_new ? create_new : open_always;
            truncate = true;
            break;
        case 'a':
            write = true;
            append = true;
            disposition = open_always;
            break;
        case '+':
            read = true;
            write = true;
            break;
        case 'b':
            break;
        case 'x':
            disposition = create_new;
            break;
        default:
            // A letter not handled above refuses the whole mode before anything is opened or
            // truncated.
            return nullptr;
        }
    }
    // Refuses modes without r, w, a or x, such as "b" or "+", and a lone "x", which says neither
    // read nor write.
    if (disposition == none || (!read && !write)) {
        return nullptr;
    }
    int flags = O_CLOEXEC | (read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY);
    if (disposition == open_always) {
        flags |= O_CREAT;
    } else if (disposition == create_new) {
        flags |= O_CREAT | O_EXCL;
    }
    if (append) {
        flags |= O_APPEND;
    }
    if (truncate) {
        flags |= O_TRUNC;
    }
    const int fd = open(path, flags, 0666);
    if (fd < 0) {
        return nullptr;
    }
    // open() has already enforced the exclusive creation, so fdopen gets the plain "wb".
    FILE* stream = fdopen(fd, std::strcmp(mode, "wbx") == 0 ? "wb" : mode);
    if (stream == nullptr) {
        close(fd);
    }
    return file_stream(stream);
}

// Measures by seeking to the end and leaves the stream at its start, so an earlier position is
// lost. 2147483647 bytes is the largest size reported; one byte more gives -1, as a failed seek
// does.
int64_t stream_size(FILE* stream) {
    if (fseeko(stream, 0, SEEK_END) != 0) {
        return -1;
    }
    const off_t end = ftello(stream);
    if (fseeko(stream, 0, SEEK_SET) != 0 || end < 0 || end > INT32_MAX) {
        return -1;
    }
    return end;
}

namespace {

// ENOTDIR means that a part of the path in front of the name is not a directory, so the file
// cannot exist either.
read_failure open_failure(int error) {
    return error == ENOENT || error == ENOTDIR ? read_failure::not_found : read_failure::failed;
}

// Opens the file and measures it for a whole-file read: null (nothing left open, and why in
// failure) when it cannot be opened, is not a regular file, or its size is unknown or above limit.
// The open does not block: a FIFO or a device put in a file's place is refused instead of waiting
// for a writer for ever, and what the file is comes from the opened descriptor, not from a stat
// of the name that another process could change in between.
file_stream open_for_whole_read(const char* path, uint64_t limit, size_t& length, read_failure& failure) {
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        failure = open_failure(errno);
        return nullptr;
    }
    struct stat status {};
    const bool examined = fstat(fd, &status) == 0;
    if (!examined || !S_ISREG(status.st_mode)) {
        failure = examined ? read_failure::not_a_regular_file : read_failure::failed;
        close(fd);
        return nullptr;
    }
    FILE* opened = fdopen(fd, "rb");
    if (opened == nullptr) {
        failure = read_failure::failed;
        close(fd);
        return nullptr;
    }
    // From here the stream owns the descriptor, and the return below closes it without an explicit
    // call.
    file_stream stream(opened);
    const int64_t size = stream_size(stream.get());
    // An unknown size is reported as too_large as well. Since stream_size gives up above
    // INT32_MAX, larger files are refused whatever the limit is.
    if (size < 0 || static_cast<uint64_t>(size) > limit) {
        failure = read_failure::too_large;
        return nullptr;
    }
    length = static_cast<size_t>(size);
    return stream;
}

// Reads exactly length bytes into out and closes the stream; false on a short read.
bool read_all_and_close(file_stream stream, char* out, size_t length) {
    // A file that shrank after it was measured fails here; bytes added since then are not read.
    // The stream is a by-value parameter and so closes on either outcome.
    const size_t got = length > 0 ? fread(out, 1, length, stream.get()) : 0;
    return got == length;
}

} // namespace

read_failure try_read_file_into_array(const char* path, uint64_t limit, std::unique_ptr<char[]>& data,
                                      uint64_t& size) {
    // Cleared first, so every failing return leaves null and 0 instead of an earlier result.
    data.reset();
    size = 0;
    size_t length = 0;
    read_failure failure = read_failure::none;
    file_stream stream = open_for_whole_read(path, limit, length, failure);
    if (stream == nullptr) {
        return failure;
    }
    // A length of 0 still gives a non-null pointer, so an empty file can be told from a failure.
    auto bytes = std::make_unique_for_overwrite<char[]>(length);
    if (!read_all_and_close(std::move(stream), bytes.get(), length)) {
        return read_failure::failed;
    }
    data = std::move(bytes);
    size = length;
    return read_failure::none;
}

bool read_file_into_array(const char* path, uint64_t limit, std::unique_ptr<char[]>& data, uint64_t& size) {
    return try_read_file_into_array(path, limit, data, size) == read_failure::none;
}

read_failure try_read_file_into_buffer(const char* path, inline_buffer& buffer, uint64_t limit) {
    size_t length = 0;
    read_failure failure = read_failure::none;
    file_stream stream = open_for_whole_read(path, limit, length, failure);
    if (stream == nullptr) {
        return failure;
    }
    // Up to here the buffer keeps its old content, so a file that cannot be opened changes
    // nothing; a failed read leaves the buffer empty.
    buffer.resize(length);
    if (!read_all_and_close(std::move(stream), buffer.data(), length)) {
        buffer.resize(0);
        return read_failure::failed;
    }
    return read_failure::none;
}

bool read_file_into_buffer(const char* path, inline_buffer& buffer, uint64_t limit) {
    return try_read_file_into_buffer(path, buffer, limit) == read_failure::none;
}

bool read_file_to_string(const char* path, std::string& text, uint64_t limit) {
    size_t length = 0;
    read_failure failure = read_failure::none;
    file_stream stream = open_for_whole_read(path, limit, length, failure);
    if (stream == nullptr) {
        return false;
    }
    // Read into a local string first, so text keeps its old value on every failure.
    std::string bytes(length, '\0');
    if (!read_all_and_close(std::move(stream), bytes.data(), length)) {
        return false;
    }
    text = std::move(bytes);
    return true;
}

bool write_file(const char* path, const void* data, uint64_t size, uint32_t flags) {
    return write_file(path, data, size, flags, 0xFFFFFFFFu);
}

bool write_file(const char* path, const void* data, uint64_t size, uint32_t flags, uint32_t new_file_mode) {
    const bool atomic = (flags & write_file_atomic) != 0;
    const bool keep_mode = new_file_mode == 0xFFFFFFFFu;
    // Tells whether this call makes the file, since new_file_mode applies only then. The atomic
    // way always writes a new file; the direct way finds out below.
    bool created = atomic;
    std::string temporary;
    file_stream opened;
    if (atomic) {
        int error = 0;
        // Process id in hexadecimal followed by the attempt number: process 4660 on attempt 3
        // gives ".12343.tmp". The attempt number lets a taken name be replaced by another.
        const auto pid_name = [](int attempt) {
            char name[40];
            snprintf(name, sizeof name, ".%x%d.tmp", static_cast<unsigned>(getpid()), attempt);
            return std::string(name);
        };
        // The temporary has to be on the target's file system, because rename does not work across
        // file systems.
        const int fd = create_temporary_beside(substring(path), 10, 0666, pid_name, temporary, error);
        if (fd >= 0) {
            opened.reset(fdopen(fd, "wb"));
            if (opened == nullptr) {
                close(fd);
                delete_file(temporary.c_str());
            }
        }
    } else {
        // Must be asked before the open, which creates the file.
        created = access(path, F_OK) != 0;
        opened = open_file(path, "wb");
    }
    if (opened == nullptr) {
        return false;
    }
    // Closed by hand below: a failing close is a failed write.
    FILE* stream = opened.release();
    // fchmod sets the mode exactly, without the umask that reduces it at creation. It runs before
    // the first byte is written, so the content is never stored under the earlier mode.
    if (!keep_mode && created && fchmod(fileno(stream), static_cast<mode_t>(new_file_mode)) != 0) {
        fclose(stream);
        if (atomic)
            delete_file(temporary.c_str());
        return false;
    }
    // With size 0 fwrite is not called, so data may be null.
    const size_t written = size > 0 ? fwrite(data, 1, static_cast<size_t>(size), stream) : 0;
    bool ok = written == size;
    if (ok && (flags & write_file_flush)) {
        // The order matters: fsync can only push out what fflush has already handed to the system.
        ok = fflush(stream) == 0 && fsync(fileno(stream)) == 0;
    }
    // The buffered bytes reach the file only here: a failure to flush or close is a short write.
    ok = fflush(stream) == 0 && ok && !ferror(stream);
    // fclose stands first in the expression so that the stream is closed even when an earlier step
    // has failed.
    ok = fclose(stream) == 0 && ok;
    if (!atomic) {
        return ok;
    }
    if (ok) {
        // Replaces the target in a single step: another process opening path finds either the old
        // content or the complete new one.
        ok = rename_file(temporary.c_str(), path);
    }
    if (!ok) {
        // Reached after a failed write or a failed rename; the target still has its old content.
        delete_file(temporary.c_str());
    }
    return ok;
}

bool rename_file(const char* from, const char* to) {
    return rename(from, to) == 0;
}

// Removes the name itself: for a symbolic link the link goes and its target stays.
bool delete_file(const char* path) {
    return unlink(path) == 0;
}

bool create_directory(const char* path) {
    return mkdir(path, 0777) == 0;
}

// For "/a/b/c" it makes "/a", then "/a/b", then the whole path. Failures on the prefixes are
// ignored, since those usually exist already. The result is that of the last mkdir alone, so it is
// also false when the directory is already there. Relative and empty paths are refused.
bool create_directories(const std::string& path) {
    if (path.empty() || path[0] != '/') {
        return false;
    }
    // Every prefix that ends before a '/', shortest first, then the whole path. (There is no
    // drive component to skip: the first component is an ordinary directory.)
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        create_directory(path.substr(0, slash).c_str());
    }
    return create_directory(path.c_str());
}

bool remove_directory(const char* path) {
    return rmdir(path) == 0;
}

void delete_directory_contents(const std::string& path) {
    const int fd = open_directory(path);
    if (fd < 0) {
        return;
    }
    delete_below(fd);
    close(fd);
}

bool delete_directory_tree(const std::string& path) {
    struct stat status {};
    // lstat does not follow the link, so a link to a directory is removed alone and the directory
    // behind it keeps its contents.
    if (lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
        return delete_file(path.c_str());
    }
    delete_directory_contents(path);
    // Removing the contents reports no errors, but rmdir refuses a directory that is not empty, so
    // this result speaks for the whole tree.
    return remove_directory(path.c_str());
}

std::string current_directory() {
    // With a null buffer getcwd allocates one of the right size, which has to be released with
    // free.
    char* text = getcwd(nullptr, 0);
    if (text == nullptr) {
        return {};
    }
    std::string directory(text);
    std::free(text);
    // The length check keeps the root directory "/" from becoming an empty string.
    if (directory.size() > 1 && directory.back() == '/') {
        directory.pop_back();
    }
    return directory;
}

void list_directory(substring directory, std::vector<file_info>& entries, memory_arena& arena) {
    const std::string path = directory.to_string();
    const int fd = open_directory(path);
    if (fd < 0) {
        return;
    }
    std::vector<std::string> names;
    read_names(fd, names);
    // Read once, so a change of the flag in the middle cannot leave one listing with mixed
    // entries.
    const bool with_inodes = !ignore_inodes();
    for (const std::string& name : names) {
        const entry_status status = status_at(fd, name.c_str());
        if (!status.exists) {
            continue; // removed since the directory was read
        }
        file_info info;
        // The name lives in a local vector, so the entry needs a copy in the arena, which must
        // outlive the entries.
        info.path = arena.copy(substring(name));
        fill_times(status.data, info);
        info.flags = entry_flags(status, name);
        if (status.directory && with_inodes) {
            info.file_index = status.data.stx_ino;
            info.volume_serial = device_of(status.data);
        }
        entries.push_back(info);
    }
    close(fd);
}

void scan_directory_tree(substring root, substring pattern, bool recursive, scan_filter filter,
                         void* user_data, std::vector<file_info>& entries, memory_arena& arena) {
    // "/src/" becomes "/src", so that joining names below does not double the slash; "/" alone
    // stays. Only the local view is shortened.
    if (!root.empty() && root.end[-1] == '/' && root.length() > 1) {
        --root.end;
    }
    // Directories still to be read. A list instead of recursion means that only one directory is
    // open at a time, however deep the tree is.
    std::vector<std::string> pending;
    pending.reserve(64);
    pending.push_back(root.to_string());
    // The caller's vector may already hold entries; they keep their place, and only those added
    // from here on are sorted.
    const size_t first_new = entries.size();
    while (!pending.empty()) {
        const std::string directory = std::move(pending.back());
        pending.pop_back();
        const int fd = open_directory(directory);
        if (fd < 0) {
            continue;
        }
        std::vector<std::string> names;
        read_names(fd, names);
        for (const std::string& name : names) {
            // The pattern is compared with the bare name, not the path. In a recursive walk an
            // unmatched name must still be examined, because it may be a directory with matches
            // below it.
            const bool matched = wildcard_match(pattern, name, false);
            if (!matched && !recursive) {
                continue;
            }
            const entry_status status = status_at(fd, name.c_str());
            if (!status.exists) {
                continue;
            }
            const std::string full = directory == "/" ? "/" + name : directory + "/" + name;
            file_info info;
            fill_times(status.data, info);
            // Every directory is checked for being a link, matched or not, so that a filter such
            // as is_not_link sees the truth and the walk never loops through a linked directory.
            info.flags = entry_flags(status, name);
            if (matched) {
                info.path = arena.copy(substring(full));
                entries.push_back(info);
            }
            // The path is filled in only for a match, so the filter sees an empty one for a
            // directory whose name does not fit the pattern. A null filter enters every directory.
            if (status.directory && recursive && (filter == nullptr || filter(info, user_data))) {
                pending.push_back(full);
            }
        }
        close(fd);
    }
    std::sort(entries.begin() + static_cast<ptrdiff_t>(first_new), entries.end(),
              [](const file_info& a, const file_info& b) { return a.path.compare_nocase(b.path) < 0; });
}

// Made to be passed as the filter of scan_directory_tree: linked directories are then still listed
// but not entered.
bool is_not_link(const file_info& entry, void* /*user_data*/) {
    return (entry.flags & file_flag_link) == 0;
}

void set_ignore_inodes(bool ignore) {
    // Relaxed order is enough because no other data is published along with the flag.
    ignore_inodes_flag.store(ignore, std::memory_order_relaxed);
}

bool ignore_inodes() {
    return ignore_inodes_flag.load(std::memory_order_relaxed);
}

// Whatever exists and is not a directory counts, including devices and FIFOs. Links are followed,
// so a dangling one gives false.
bool is_file(const char* path) {
    struct stat status {};
    return stat(path, &status) == 0 && !S_ISDIR(status.st_mode);
}

bool is_directory(const char* path) {
    struct stat status {};
    return stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

// Returns -1 for directories and for files that cannot be opened for reading, even if their size
// could be looked up by name.
int64_t file_size(const char* path) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    struct stat status {};
    const bool ok = fstat(fd, &status) == 0 && !S_ISDIR(status.st_mode);
    close(fd);
    return ok ? static_cast<int64_t>(status.st_size) : -1;
}

// Follows links, so a link's target is described. out.path is a view of the argument and must not
// be used after that text is gone; on failure out stays as it was. Unlike in a listing, inode and
// device are filled in for files too, whatever ignore_inodes() says.
bool stat_path(const char* path, file_info& out) {
    struct statx data {};
    if (statx(AT_FDCWD, path, 0, STATX_BASIC_STATS | STATX_BTIME, &data) != 0) {
        return false;
    }
    out = file_info{};
    out.path = substring(path);
    fill_times(data, out);
    out.file_index = data.stx_ino;
    out.volume_serial = device_of(data);
    out.flags = (S_ISDIR(data.stx_mode) ? file_flag_directory : 0) |
                (is_hidden_name(path_file_name(out.path)) ? file_flag_hidden : 0);
    return true;
}

bool stat_symlink_path(const char* path, file_info& out) {
    if (!stat_path(path, out)) {
        return false;
    }
    // Only directories are checked, so a link to a file stays unmarked, just as in listings.
    if (out.flags & file_flag_directory) {
        read_reparse_point(path, &out.flags, nullptr);
    }
    return true;
}

// Returns true whenever the path exists, link or not: the answer is in the flag, which is added to
// the caller's other bits. For anything but a link, flags and target stay untouched. Either
// pointer may be null.
bool read_reparse_point(const char* path, uint32_t* flags, std::string* target) {
    struct stat status {};
    if (lstat(path, &status) != 0) {
        return false;
    }
    if (!S_ISLNK(status.st_mode)) {
        return true;
    }
    if (flags != nullptr) {
        *flags |= file_flag_link;
    }
    if (target != nullptr) {
        // st_size normally is the length of the link text, so the first read fills the buffer and
        // a second, doubled one confirms the end: for 10 bytes, 10 and then 20. A link that gives
        // 0 starts at 256.
        if (!read_link_text(path, static_cast<size_t>(status.st_size > 0 ? status.st_size : 256), *target)) {
            target->clear();
        }
    }
    return true;
}

void reparse_target_to_path(const char16_t* text, size_t length, std::string& out) {
    if (length > 4 && text[0] == u'\\' && text[1] == u'?' && text[2] == u'?' && text[3] == u'\\') {
        text += 4;
        length -= 4;
    }
    out = from_native_wide_path(std::u16string(text, length));
}

// Follows a single link and does not check that the result exists. A relative link text counts
// from the directory that holds the link, so "/a/link" with the text "b" is resolved against "/a".
bool resolve_real_path(const std::string& path, std::string& out) {
    uint32_t flags = 0;
    out.clear();
    read_reparse_point(path.c_str(), &flags, &out);
    if (!(flags & file_flag_link)) {
        out = path;
    }
    // Also reached with an empty out when the text of a link could not be read.
    if (out.empty() || out[0] == '/') {
        return true;
    }
    out = path_join(path_directory(path), out);
    return true;
}

std::string canonical_path(const std::string& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    // realpath fails when a part of the path is missing; the path is then returned as it was
    // given.
    if (!resolved)
        return path;
    std::string out(resolved);
    std::free(resolved);
    return out;
}

bool module_file_name(std::string& out) {
    std::string text;
    // /proc/self/exe is a link to the running program. The 261 bytes are only a starting size,
    // since read_link_text enlarges its buffer for longer paths.
    if (!read_link_text("/proc/self/exe", 261, text) || text.empty()) {
        return false;
    }
    out = std::move(text);
    return true;
}
