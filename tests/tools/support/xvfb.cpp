// A private Xvfb server for tests that show real windows, and the screenshots they take of it.
#include "support/xvfb.h"

#include "support/run_command.h"

#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace test_support {

// Checks the PATH folders from left to right and stops at the first executable match. With PATH
// unset, /usr/bin and /bin are searched; an empty entry, as in "/bin::/opt", is skipped.
bool on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    const std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        const size_t end = dirs.find(':', start);
        const std::string dir =
            dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0)
            return true;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return false;
}

// A pid of -1 means there is no server, and it must not reach kill, where -1 addresses every
// process the user may signal. Waiting after SIGTERM reaps the child so that it does not stay a
// zombie.
xvfb_server::~xvfb_server() {
    if (pid_ <= 0)
        return;
    kill(pid_, SIGTERM);
    int status = 0;
    wait_for_child(pid_, status);
}

std::optional<std::string> xvfb_server::start(const std::string& screen) {
    // Servers started at the same moment by parallel suites can race for one display number; the
    // loser exits with "server already running" before it names a display, so it is started again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (std::optional<std::string> display = start_once(screen))
            return display;
        // The wait grows by 50 ms per attempt, and the process id adds 0 to 60 ms so that racing
        // suites drift apart: attempt 2 with getpid() % 7 == 3 sleeps 50 + 100 + 30 = 180 ms.
        usleep(useconds_t(50000 + 50000 * attempt + (getpid() % 7) * 10000));
    }
    return std::nullopt;
}

// Forks Xvfb with the write end of a pipe as its -displayfd, then reads the display number from
// the other end up to the newline. Having the number is what counts as started.
std::optional<std::string> xvfb_server::start_once(const std::string& screen) {
    int fds[2];
    if (pipe(fds) != 0)
        return std::nullopt;
    pid_ = fork();
    if (pid_ == 0) {
        // The test may block signals the server needs.
        sigset_t all;
        // A signal mask survives exec, so a blocked SIGTERM would keep the destructor from
        // stopping the server.
        sigemptyset(&all);
        sigprocmask(SIG_SETMASK, &all, nullptr);
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    // The parent must drop its copy of the write end, or a server that dies early would never give
    // end of file and the poll would run its full 20 seconds.
    close(fds[1]);
    std::string number;
    pollfd wait{fds[0], POLLIN, 0};
    char c;
    while (poll(&wait, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    if (number.empty()) {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            wait_for_child(pid_, status);
        }
        // The child is already reaped, so its pid is forgotten before the destructor could signal
        // it.
        pid_ = -1;
        return std::nullopt;
    }
    return ":" + number;
}

bool window_dump::parse(std::string data) {
    if (data.size() < 100)
        return false;
    data_ = std::move(data);
    const uint32_t header_size = field(0);
    if (field(1) != 7 || field(2) != 2) // version 7, ZPixmap
        return false;
    width_ = field(4);
    height_ = field(5);
    byte_order_ = field(7);
    const uint32_t bits_per_pixel = field(11);
    bytes_per_line_ = field(12);
    red_mask_ = field(14);
    green_mask_ = field(15);
    blue_mask_ = field(16);
    const uint32_t colours = field(19);
    // Pixels follow the header and a colour table of 12-byte entries: a 107-byte header with 256
    // colours puts them at 107 + 3072 = 3179.
    pixels_ = size_t(header_size) + size_t(colours) * 12;
    bytes_per_pixel_ = bits_per_pixel / 8;
    return (bits_per_pixel == 32 || bits_per_pixel == 24) &&
           size_t(width_) * bytes_per_pixel_ <= bytes_per_line_ &&
           pixels_ + size_t(bytes_per_line_) * height_ <= data_.size();
}

namespace {

uint32_t channel(uint32_t value, uint32_t mask) {
    // A zero mask has to leave here, because the loop below would find no set bit to stop at.
    if (!mask)
        return 0;
    int shift = 0;
    while (!((mask >> shift) & 1))
        ++shift;
    return (value & mask) >> shift;
}

} // namespace

uint32_t window_dump::rgb(int x, int y) const {
    const size_t at = pixels_ + size_t(y) * bytes_per_line_ + size_t(x) * bytes_per_pixel_;
    uint32_t value = 0;
    for (uint32_t i = 0; i < bytes_per_pixel_; ++i) {
        const uint32_t byte = uint8_t(data_[at + i]);
        // With byte order 0 the first byte is the lowest, so 56 34 12 (hex) becomes 0x123456;
        // otherwise the first byte is the highest.
        value |= byte_order_ == 0 ? byte << (8 * i) : byte << (8 * (bytes_per_pixel_ - 1 - i));
    }
    return (channel(value, red_mask_) << 16) | (channel(value, green_mask_) << 8) |
           channel(value, blue_mask_);
}

uint32_t window_dump::field(int index) const {
    const auto b = [&](int i) { return uint32_t(uint8_t(data_[size_t(index) * 4 + i])); };
    return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

std::optional<window_dump> take_screenshot(const std::string& display, std::string* error) {
    const command_output out = run_command({"xwd", "-root", "-silent", "-display", display});
    window_dump dump;
    if (out.exit_code != 0 || !dump.parse(out.out)) {
        if (error)
            *error = out.exit_code != 0 ? out.err : "the screenshot is not a 24- or 32-bit window dump";
        return std::nullopt;
    }
    return dump;
}

} // namespace test_support
