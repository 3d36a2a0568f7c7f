// The engine's file system over POSIX: listings, stats and whole-file reads under size limits.
#include "ostrel/io/posix_file_system.h"

#include "core/codec/hex_digit.h"

#include "core/memory/memory_arena.h"
#include "core/text/inline_buffer.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ostrel {

namespace {

constexpr uint64_t mapping_threshold = 0x100000;
constexpr uint64_t max_name_length = 65535;

int64_t nanoseconds(const timespec& time) {
    return static_cast<int64_t>(time.tv_sec) * 1000000000 + static_cast<int64_t>(time.tv_nsec);
}

template <class Record>
void fill_times(Record& record, const struct stat& status) {
    record.size = static_cast<uint64_t>(status.st_size);
    record.mtime = nanoseconds(status.st_mtim);
    record.ctime = nanoseconds(status.st_ctim);
    record.inode = static_cast<uint64_t>(status.st_ino);
    record.device = static_cast<uint64_t>(status.st_dev);
}

// root, then '/' and sub when sub is not empty, NUL-terminated.
void build_directory_path(inline_buffer& path, substring root, substring sub) {
    path.append(root);
    if (!sub.empty()) {
        path.push_back('/');
        path.append(sub);
    }
    path.terminate();
}

// The kernel takes a path of fewer than PATH_MAX bytes in one call. A longer one (a work tree deep
// in folders with long names) is reached the way git reaches it, relative to a folder: the
// leading folders are opened one stretch of under PATH_MAX bytes at a time, and the call is made
// on the rest relative to the last of them. The path buffer is borrowed, and left as it was.
class path_anchor {
public:
    explicit path_anchor(inline_buffer& path) : rest_(terminated(path)) {
        size_t length = path.size();
        while (length >= PATH_MAX) {
            // The last separator that leaves a folder path the kernel takes.
            char* cut = rest_ + PATH_MAX - 1;
            while (cut > rest_ && *cut != '/')
                --cut;
            if (*cut != '/') {
                fail(ENAMETOOLONG);
                return;
            }
            // A leading '/' is the root folder itself.
            char* end = cut == rest_ ? cut + 1 : cut;
            const char saved = *end;
            *end = '\0';
            const int folder = openat(dir(), rest_, O_PATH | O_DIRECTORY | O_CLOEXEC);
            *end = saved;
            if (folder < 0) {
                fail(errno);
                return;
            }
            if (dir_ >= 0)
                close(dir_);
            dir_ = folder;
            while (*cut == '/')
                ++cut;
            length -= static_cast<size_t>(cut - rest_);
            rest_ = cut;
        }
    }
    ~path_anchor() {
        if (dir_ >= 0)
            close(dir_);
    }
    path_anchor(const path_anchor&) = delete;
    path_anchor& operator=(const path_anchor&) = delete;

    // False, with errno set, when a leading folder could not be opened.
    bool ok() const { return ok_; }
    int dir() const { return dir_ >= 0 ? dir_ : AT_FDCWD; }
    const char* rest() const { return rest_; }

    int open(int flags) const { return ok_ ? openat(dir(), rest_, flags) : -1; }
    int stat(struct stat& status, int flags) const {
        return ok_ ? fstatat(dir(), rest_, &status, flags) : -1;
    }
    ssize_t read_link(char* out, size_t size) const { return ok_ ? readlinkat(dir(), rest_, out, size) : -1; }

private:
    static char* terminated(inline_buffer& path) {
        path.terminate();
        return path.data();
    }
    void fail(int code) {
        ok_ = false;
        errno = code;
    }

    char* rest_;
    int dir_ = -1;
    bool ok_ = true;
};

// Owns an open directory stream.
class directory_reader {
public:
    explicit directory_reader(inline_buffer& path) : dir_(open_directory(path)) {}
    ~directory_reader() {
        if (dir_)
            closedir(dir_);
    }
    directory_reader(const directory_reader&) = delete;
    directory_reader& operator=(const directory_reader&) = delete;

    bool is_open() const { return dir_ != nullptr; }
    int fd() const { return dirfd(dir_); }
    // The next entry other than "." and "..", or null at the end (or on a read error).
    const dirent* next() {
        for (;;) {
            errno = 0;
            const dirent* entry = readdir(dir_);
            if (!entry)
                return nullptr;
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                continue;
            return entry;
        }
    }

private:
    static DIR* open_directory(inline_buffer& path) {
        const int fd = path_anchor(path).open(O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return nullptr;
        DIR* stream = fdopendir(fd);
        if (!stream)
            close(fd);
        return stream;
    }

    DIR* dir_;
};

class file_descriptor {
public:
    explicit file_descriptor(int fd) : fd_(fd) {}
    ~file_descriptor() {
        if (fd_ >= 0)
            close(fd_);
    }
    file_descriptor(const file_descriptor&) = delete;
    file_descriptor& operator=(const file_descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

const char* checked_size_failure(size_limit limit, read_mode mode, uint64_t size) {
    if (mode == read_mode::sequential && (limit == size_limit::none || limit == size_limit::large_object))
        limit = size_limit::object;
    return size_limit_failure(limit, size);
}

} // namespace

bool is_out_of_memory(const error& failure) {
    return failure.is(error_kind::io) && (failure.message.rfind(map_out_of_memory_message, 0) == 0 ||
                                          failure.message.rfind(copy_out_of_memory_message, 0) == 0);
}

const char* size_limit_failure(size_limit limit, uint64_t size) {
    switch (limit) {
    case size_limit::large_object:
        return size > 0x800000000ull ? object_size_limit_message : nullptr;
    case size_limit::object:
        return size > 0x40000000ull ? object_size_limit_message : nullptr;
    case size_limit::diff:
        return size > 0x3FF00000ull ? diff_size_limit_message : nullptr;
    case size_limit::automatic_diff:
        if (size > 0x3FF00000ull)
            return diff_size_limit_message;
        return size > 0x1000000ull ? automatic_diff_size_limit_message : nullptr;
    case size_limit::none:
        break;
    }
    return nullptr;
}

std::unique_ptr<inline_mem_region> inline_mem_region::create(uint64_t size) {
    if (size > UINT64_MAX - sizeof(inline_mem_region))
        return nullptr;
    void* block = ::operator new(sizeof(inline_mem_region) + size, std::nothrow);
    if (!block)
        return nullptr;
    return std::unique_ptr<inline_mem_region>(new (block) inline_mem_region(size));
}

posix_mmap_region::~posix_mmap_region() {
    munmap(base_, size_);
}

// A private read-only mapping never written: its pages come back from the file unchanged.
void posix_mmap_region::drop_resident_pages() const {
    madvise(base_, size_, MADV_DONTNEED);
}

void posix_mmap_region::drop_resident_pages(uint64_t begin, uint64_t end) const {
    static const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    end = std::min(end, size_);
    begin -= begin % page; // the mapping starts on a page
    if (begin < end)
        madvise(static_cast<uint8_t*>(base_) + begin, end - begin, MADV_DONTNEED);
}

namespace {

// "objects/" and two hexadecimal digits: a folder of loose objects.
bool is_loose_object_folder(substring sub) {
    return sub.length() == 10 && sub.starts_with("objects/") &&
           hex_digit_value(static_cast<unsigned char>(sub[8])) >= 0 &&
           hex_digit_value(static_cast<unsigned char>(sub[9])) >= 0;
}

} // namespace

void posix_file_system::list_files(substring root, substring sub, std::vector<dir_entry>& files,
                                   std::vector<substring>& directories, memory_arena& arena) {
    inline_buffer path;
    build_directory_path(path, root, sub);
    directory_reader reader(path);
    if (!reader.is_open())
        return;
    const size_t directory_length = path.size();
    const size_t relative_start = root.length() + 1;
    // A repository may hold thousands of loose objects, and only their names are ever read: plain
    // files there go without a stat of their own.
    const bool loose_objects = is_loose_object_folder(sub);
    while (const dirent* entry = reader.next()) {
        path.resize(directory_length);
        path.push_back('/');
        path.append(substring(entry->d_name));
        struct stat status;
        if (loose_objects && entry->d_type == DT_REG) {
            status = {};
            status.st_mode = S_IFREG;
        } else if (fstatat(reader.fd(), entry->d_name, &status, 0) != 0 &&
                   fstatat(reader.fd(), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
            // Links are followed here, as the reload wants to see the refs and objects of a git
            // directory whose parts are links; a dangling link is described by itself.
            continue;
        }
        if (S_ISDIR(status.st_mode)) {
            const char* copy = arena.copy_c_str(path.view());
            directories.emplace_back(copy, path.size());
            continue;
        }
        const substring relative(path.data() + relative_start, path.data() + path.size());
        if (relative.length() > max_name_length)
            continue;
        dir_entry record;
        fill_times(record, status);
        record.name = arena.copy_c_str(relative);
        record.name_length = static_cast<uint16_t>(relative.length());
        files.push_back(record);
    }
}

void posix_file_system::list_directory(const substring& root, const substring& sub, bool,
                                       std::vector<dir_entry>& entries, memory_arena& arena) {
    inline_buffer path;
    build_directory_path(path, root, sub);
    directory_reader reader(path);
    if (!reader.is_open())
        return;
    while (const dirent* entry = reader.next()) {
        const substring name(entry->d_name);
        if (name.length() > max_name_length)
            continue;
        struct stat status;
        if (fstatat(reader.fd(), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
            continue; // removed while listing
        dir_entry record;
        fill_times(record, status);
        char* copy = static_cast<char*>(arena.allocate(name.length() + 1));
        std::memcpy(copy, name.begin, name.length());
        copy[name.length()] = '\0';
        if (S_ISLNK(status.st_mode)) {
            record.flags = entry_symlink;
        } else if (S_ISDIR(status.st_mode)) {
            record.flags = entry_directory;
            copy[name.length()] = '/';
        } else if (!S_ISREG(status.st_mode)) {
            record.flags = entry_special;
        } else if (status.st_mode & S_IXUSR) {
            record.flags = entry_executable;
        }
        record.name = copy;
        record.name_length = static_cast<uint16_t>(name.length());
        entries.push_back(record);
    }
}

bool posix_file_system::is_directory(substring path) {
    inline_buffer buffer;
    buffer.append(path);
    struct stat status;
    return path_anchor(buffer).stat(status, 0) == 0 && S_ISDIR(status.st_mode);
}

bool posix_file_system::stat(const char* path, uint64_t length, file_stat& out) {
    inline_buffer buffer;
    buffer.append(path, length);
    const path_anchor anchor(buffer);
    struct stat status;
    if (anchor.stat(status, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    file_stat record;
    fill_times(record, status);
    if (S_ISLNK(status.st_mode)) {
        struct stat target;
        const bool to_directory = anchor.stat(target, 0) == 0 && S_ISDIR(target.st_mode);
        record.kind = to_directory ? file_kind::directory_symlink : file_kind::symlink;
    } else if (S_ISDIR(status.st_mode)) {
        record.kind = file_kind::directory;
    } else if (status.st_mode & S_IXUSR) {
        record.kind = file_kind::executable;
    }
    out = record;
    return true;
}

result<mem_region_ptr> posix_file_system::read_file(substring path, bool follow_symlinks, read_mode mode,
                                                    size_limit limit) {
    inline_buffer buffer;
    buffer.append(path);
    const path_anchor anchor(buffer);

    if (!follow_symlinks) {
        struct stat link_status;
        if (anchor.stat(link_status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(link_status.st_mode)) {
            // A link reads as its target text, with no size limit.
            inline_buffer target;
            for (;;) {
                const ssize_t length = anchor.read_link(target.data(), target.capacity());
                if (length < 0)
                    return ::error(error_kind::io, "Symlink read failed", source_location::here());
                if (static_cast<size_t>(length) < target.capacity()) {
                    target.resize(static_cast<size_t>(length));
                    break;
                }
                target.reserve(target.capacity() * 2);
            }
            auto region = inline_mem_region::create(target.size());
            if (!region)
                return ::error(error_kind::unspecified, "Memory allocation failed", source_location::here());
            std::memcpy(region->mutable_data(), target.data(), target.size());
            return mem_region_ptr(std::move(region));
        }
    }

    // Non-blocking, so that a FIFO put in a file's place cannot hang the reader; only regular
    // files are read.
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (follow_symlinks ? 0 : O_NOFOLLOW);
    file_descriptor file(path.empty() ? -1 : anchor.open(flags));
    if (file.get() < 0) {
        // A file that is not there is absent, which callers tell apart from one they cannot read.
        const bool absent = path.empty() || errno == ENOENT || errno == ENOTDIR;
        return ::error(absent ? error_kind::not_found : error_kind::io, "CreateFile failed",
                       source_location::here());
    }
    struct stat status;
    if (fstat(file.get(), &status) != 0)
        return ::error(error_kind::io, "Read file failed", source_location::here());
    if (!S_ISREG(status.st_mode))
        return ::error(error_kind::io, "CreateFile failed", source_location::here());
    const uint64_t size = static_cast<uint64_t>(status.st_size);
    if (const char* failure = checked_size_failure(limit, mode, size))
        return ::error(error_kind::size_limit, failure, source_location::here());
    if (mode == read_mode::sequential)
        posix_fadvise(file.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

    const bool map =
        mode == read_mode::mapped ? size > 0 : mode == read_mode::mappable && size >= mapping_threshold;
    bool map_failure = false;
    if (map && size <= SIZE_MAX) {
        void* base = mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_PRIVATE, file.get(), 0);
        if (base != MAP_FAILED)
            return mem_region_ptr(new posix_mmap_region(base, size));
        map_failure = true;
    }

    auto region = inline_mem_region::create(size);
    if (!region) {
        // Neither a mapping nor a copy: the memory ran short, which says nothing of the file.
        return ::error(error_kind::io, map_failure ? map_out_of_memory_message : copy_out_of_memory_message,
                       source_location::here());
    }
    uint64_t done = 0;
    while (done < size) {
        const ssize_t count =
            pread(file.get(), region->mutable_data() + done,
                  static_cast<size_t>(std::min<uint64_t>(size - done, 0x40000000)), static_cast<off_t>(done));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        done += static_cast<uint64_t>(count);
    }
    if (done != size)
        return ::error(error_kind::io, "Read file failed", source_location::here());
    return mem_region_ptr(std::move(region));
}

} // namespace ostrel
