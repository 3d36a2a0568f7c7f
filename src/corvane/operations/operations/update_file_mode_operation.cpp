// Setting or clearing a working file's execute bits.
#include "corvane/operations/operations/update_file_mode_operation.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string failure(const char* what, int code) {
    return std::string("Unable to change the file mode: ") + what + ": " + std::strerror(code);
}

} // namespace

uint32_t file_mode_with_execute(uint32_t permissions, bool executable) {
    const uint32_t cleared = permissions & ~uint32_t(0111);
    return executable ? cleared | ((cleared & 0444) >> 2) : cleared;
}

void update_file_mode_operation::work(work_queue&) {
    operation_result& result = result_;
    if (mode_ == file_mode_change::symbolic_link) {
        result.set_error("Unable to change the file mode: a file cannot be made a symbolic link");
        return;
    }
    // Opened without following a link, so that the mode of whatever a link points to never
    // changes; only a regular file has execute bits git records.
    const int fd = open(full_path_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        result.set_error(failure(full_path_.c_str(), errno));
        return;
    }
    struct stat status;
    if (fstat(fd, &status) != 0) {
        result.set_error(failure(full_path_.c_str(), errno));
    } else if (!S_ISREG(status.st_mode)) {
        result.set_error("Unable to change the file mode: " + full_path_ + " is not a regular file");
    } else if (fchmod(fd, file_mode_with_execute(status.st_mode & 07777,
                                                 mode_ == file_mode_change::executable)) != 0) {
        result.set_error(failure(full_path_.c_str(), errno));
    }
    close(fd);
}
