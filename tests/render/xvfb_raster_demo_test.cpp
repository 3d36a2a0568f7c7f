// A demo window on an Xvfb server the test starts: text, a border and a gradient painted by the raster
// context reach the screen; a screenshot taken with xwd is checked at a few points.
#include "../platform/platform_test_support.h"

#include "platform/font_lookup.h"
#include "render/skia_render_context.h"
#include "support/run_command.h"

#include <csignal>
#include <optional>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Starts an X server, opens a window on it through the platform layer, has the raster renderer
// paint it and checks pixels of an xwd dump of the whole screen. The order matters: the server
// gives the display name, the environment is set from it, px_init reads that state, and the
// message loop runs until a paint is logged before the dump is taken. demo_handler paints at fixed
// window coordinates, and the test reads the same coordinates back, shifted by where it found the
// background colour. A machine without Xvfb skips the test, but a missing xwd fails it.
bool on_path(const std::string& program) {
    return test_support::run_command({"sh", "-c", "command -v " + program}).exit_code == 0;
}

// An Xvfb server on a display number it picks itself, stopped when the test ends.
class xvfb_server {
public:
    ~xvfb_server() {
        // pid_ is -1 before start and after a failed fork, and kill with -1 would signal every
        // process the user may signal.
        if (pid_ <= 0)
            return;
        kill(pid_, SIGTERM);
        int status = 0;
        // Waits for the server to end and collects its status, so that no zombie process is left
        // behind.
        waitpid(pid_, &status, 0);
    }
    // The server writes its chosen display number and a newline to the pipe named by -displayfd.
    // The result is that number as a display name, such as ":1", or nullopt if no number came.
    std::optional<std::string> start() {
        int fds[2];
        if (pipe(fds) != 0)
            return std::nullopt;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp",
                   "-noreset", static_cast<char*>(nullptr));
            // Reached when execlp fails. _exit leaves out the exit handlers and stream flushing
            // that the child has copied from the test process.
            _exit(127);
        }
        // The parent's copy of the write end must be closed, or a server that dies early would not
        // show up as end of file and the loop would sit out its timeout.
        close(fds[1]);
        std::string number;
        pollfd wait{fds[0], POLLIN, 0};
        char c;
        // Waits up to 20 seconds for each byte, and ends at the newline, at end of file or on
        // timeout.
        while (poll(&wait, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.empty())
            return std::nullopt;
        return ":" + number;
    }

private:
    pid_t pid_ = -1;
};

// 0xRRGGBB pixels of an X window dump of a 24-bit screen.
struct screenshot {
    std::string data;
    std::uint32_t width = 0, height = 0, bytes_per_line = 0, order = 0, offset = 0;
    // Header fields are 32-bit words, high byte first. The cast through uint8_t keeps bytes above
    // 0x7F from being sign-extended.
    std::uint32_t field(int i) const {
        const auto b = [&](int k) { return std::uint32_t(std::uint8_t(data[std::size_t(i) * 4 + k])); };
        return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
    }
    // The 100 bytes are the 25 header words, so every field read here is present. Pixels must be
    // 32 bits, as rgb steps 4 bytes at a time. The image starts after the header and the colour
    // table of 12 bytes an entry, and the last check makes sure that all its rows are in the data.
    bool parse() {
        if (data.size() < 100 || field(11) != 32)
            return false;
        width = field(4), height = field(5), order = field(7), bytes_per_line = field(12);
        offset = field(0) + field(19) * 12;
        return offset + std::size_t(bytes_per_line) * height <= data.size();
    }
    // Byte order 0 is low byte first, with blue in byte 0. Otherwise blue is in byte 3 and byte 0
    // is the unused one.
    std::uint32_t rgb(int x, int y) const {
        const std::size_t at = offset + std::size_t(y) * bytes_per_line + std::size_t(x) * 4;
        const auto b = [&](std::size_t k) { return std::uint32_t(std::uint8_t(data[at + k])); };
        const std::uint32_t v =
            order == 0 ? (b(0) | b(1) << 8 | b(2) << 16) : (b(3) | b(2) << 8 | b(1) << 16);
        return v & 0xFFFFFF;
    }
};

class demo_handler : public recording_handler {
public:
    using recording_handler::recording_handler;
    void paint(px_render_context* c, const rect& bounds, const rect* dirty, int count) override {
        recording_handler::paint(c, bounds, dirty, count);
        rect gradient{10, 10, 110, 30};
        vec2 p1{10, 10}, p2{10, 30};
        c->draw_linear_gradient(&gradient, &p1, &p2, 0xFF0000FFu, 0xFFFF0000u); // red to blue
        rect box{10, 40, 110, 80};
        float radii[4] = {0, 0, 0, 0};
        border_style border;
        for (int i = 0; i < 4; ++i)
            border.widths[i] = 2, border.colors[i] = 0xFF008000u;
        c->draw_rounded_rect(&box, 0xFFFFFFFFu, radii, &border);
        px_font* font = px_get_font("DejaVu Sans", 16, font_option::directwrite);
        c->draw_text(font, {120, 10}, 0xFF000000u, substring("Corvane"), false);
    }
};

TEST(xvfb_raster_demo, text_border_and_gradient_reach_the_screen) {
    if (!on_path("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(on_path("xwd")) << "xwd (x11-apps) is needed for the screenshot";
    xvfb_server server;
    const std::optional<std::string> display = server.start();
    ASSERT_TRUE(display) << "Xvfb did not start";
    // Copied into a string because the pointer from getenv may not survive the unsetenv below.
    const std::string saved_platform = std::getenv("CORVANE_PLATFORM") ? std::getenv("CORVANE_PLATFORM") : "";
    setenv("DISPLAY", display->c_str(), 1);
    unsetenv("CORVANE_PLATFORM");
    unsetenv("CORVANE_SCALE");
    setenv("FONTCONFIG_FILE", CORVANE_SOURCE_DIR "/tests/platform/fonts/fonts.conf", 1);
    // Outlives the platform: the window tells its handler at shut-down.
    handler_log log;
    // Runs on every way out from here on, failed assertions included. It is declared after server
    // and log, so it is destroyed before them and the platform shuts down while both still exist.
    struct platform_guard {
        std::string platform;
        ~platform_guard() {
            px_shutdown();
            px_set_paint_hooks(px_paint_hooks{});
            if (!platform.empty())
                setenv("CORVANE_PLATFORM", platform.c_str(), 1);
        }
    } guard{saved_platform};
    ASSERT_TRUE(px_init("Corvane", "com.corvane"));
    ASSERT_STREQ(px_backend_name(), "x11");
    install_raster_renderer();

    // Background rgba8 bytes C0 E0 F0: the screenshot finds the window by it.
    px_window_t* window = px_create_window(new demo_handler(log), nullptr, 220, 100, "demo", 0xFFF0E0C0u, 0);
    ASSERT_NE(window, nullptr);
    px_show_window(window);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (log.paints == 0 && std::chrono::steady_clock::now() < deadline)
        px_pump_message_loop(50);
    ASSERT_GT(log.paints, 0);
    px_pump_message_loop(0);

    screenshot shot;
    const test_support::command_output out =
        test_support::run_command({"xwd", "-root", "-silent", "-display", *display});
    ASSERT_EQ(out.exit_code, 0) << out.err;
    shot.data = out.out;
    ASSERT_TRUE(shot.parse());
    // Scans row by row, so the first match is the window's top left pixel. This relies on paint
    // leaving that corner alone: its shapes start at (10, 10).
    int x0 = -1, y0 = -1;
    for (std::uint32_t y = 0; y < shot.height && x0 < 0; ++y)
        for (std::uint32_t x = 0; x < shot.width; ++x)
            if (shot.rgb(int(x), int(y)) == 0xC0E0F0u) {
                x0 = int(x), y0 = int(y);
                break;
            }
    ASSERT_GE(x0, 0) << "the window's background is nowhere on the screen";
    const auto at = [&](int x, int y) { return shot.rgb(x0 + x, y0 + y); };
    // The gradient: red at its top, blue at its bottom.
    EXPECT_GT(at(60, 10) >> 16, 0xE0u);
    EXPECT_LT(at(60, 10) & 0xFF, 0x20u);
    EXPECT_GT(at(60, 29) & 0xFF, 0xE0u);
    EXPECT_LT(at(60, 29) >> 16, 0x20u);
    // The border, exactly, and the white inside it.
    EXPECT_EQ(at(60, 40), 0x008000u);
    EXPECT_EQ(at(10, 60), 0x008000u);
    EXPECT_EQ(at(60, 60), 0xFFFFFFu);
    // The text: dark pixels right of the box, background elsewhere.
    int dark = 0;
    // Compares the whole word, so red weighs most: the background, with red C0, doesn't count, and
    // black text does.
    for (int y = 10; y < 35; ++y)
        for (int x = 120; x < 210; ++x)
            dark += at(x, y) < 0x404040u;
    EXPECT_GT(dark, 30);
    EXPECT_EQ(at(215, 90), 0xC0E0F0u);
}

} // namespace
