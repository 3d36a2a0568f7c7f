// Placing a dictionary's two files where Hunspell can open them.
#include "text/buffer/spelling/dictionary_files.h"

#include "core/base/log.h"
#include "core/text/inline_buffer.h"
#include "ui/resources/loader/resource_loader.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Dictionaries beyond this are not read.
constexpr uint64_t dictionary_size_limit = uint64_t(256) << 20;

// stat follows links, so a link to a regular file counts, while a folder or a pipe does not.
bool is_regular_file(const char* path) {
    struct stat st {};
    return ::stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// O_EXCL refuses a name that already exists, and short writes are continued until all bytes are
// out. A failure can leave a partial file, which the destructor removes.
bool write_new_file(const std::string& path, const char* data, size_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            return false;
        }
        done += size_t(n);
    }
    // A write error may show only at close, so its result counts too.
    return ::close(fd) == 0;
}

} // namespace

dictionary_files::dictionary_files(resource_loader& resources, const std::string& affix,
                                   const std::string& dictionary) {
    // If the affix file cannot be placed, the dictionary is not tried.
    ready_ = place(resources, affix, "dictionary.aff", affix_) &&
             place(resources, dictionary, "dictionary.dic", dictionary_);
}

dictionary_files::~dictionary_files() {
    // An empty folder_ means nothing was copied; files used where they lie are never deleted.
    if (folder_.empty())
        return;
    ::unlink((folder_ + "/dictionary.aff").c_str());
    ::unlink((folder_ + "/dictionary.dic").c_str());
    ::rmdir(folder_.c_str());
}

bool dictionary_files::make_folder(resource_loader& resources) {
    // The second copy shares the folder made for the first.
    if (!folder_.empty())
        return true;
    std::string base;
    inline_buffer cache;
    if (resources.real_path("Cache/", cache)) {
        base.assign(cache.data(), cache.size());
        while (base.size() > 1 && base.back() == '/')
            base.pop_back();
    }
    struct stat st {};
    // Without a usable cache folder, the runtime folder is taken, or /tmp when that variable is
    // unset or empty.
    if (base.empty() || ::stat(base.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        base = runtime && *runtime ? runtime : "/tmp";
    }
    std::string pattern = base + "/dictionary-XXXXXX";
    // mkdtemp makes the folder with mode 0700 under a name nobody could have guessed.
    if (!::mkdtemp(pattern.data())) {
        log_stream() << "unable to make a folder for dictionary files in " << base;
        return false;
    }
    // mkdtemp replaced the X characters in place, so pattern now holds the real name.
    folder_ = pattern;
    return true;
}

// Prefers the file itself and copies only when it has no regular file on disk.
bool dictionary_files::place(resource_loader& resources, const std::string& resource_path,
                             const char* copy_name, std::string& out) {
    inline_buffer real;
    if (resources.real_path(resource_path, real)) {
        const std::string path(real.data(), real.size());
        if (is_regular_file(path.c_str())) {
            out = path;
            return true;
        }
    }
    inline_buffer bytes;
    if (!resources.read_file(resource_path, bytes, dictionary_size_limit)) {
        log_stream() << "Failed to open res://" << resource_path;
        // An unreadable resource becomes an empty copy, so place() can still succeed.
        bytes.resize(0);
    }
    if (!make_folder(resources))
        return false;
    out = folder_ + "/" + copy_name;
    return write_new_file(out, bytes.data(), bytes.size());
}
