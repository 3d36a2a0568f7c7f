// A release-notes snippet drawn by the HTML control on a headless window with the DejaVu faces,
// compared with its reviewed image at UI scales 1 and 1.5. Set CORVANE_UPDATE_GOLDEN=1 to rewrite
// the images after a deliberate change (and look at them first).
#include "ui/widgets/html/html_control_golden.h"

#include "platform/pixel_snap.h"
#include "render/support/golden_image.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>

extern char** environ;

namespace {

constexpr const char* scale_variable = "CORVANE_HTML_GOLDEN_SCALE";
constexpr const char* test_name = "html_control_golden.release_notes_match_their_reviewed_images";

// Runs this test again in a fresh process under another UI scale: fonts are made for the scale in
// force when first asked for, as in the program, whose scale is set once at start. Answers the exit
// status, -1 when it could not run or took longer than a minute.
int run_at_scale(const char* scale) {
    setenv(scale_variable, scale, 1);
    const std::string filter = std::string("--gtest_filter=") + test_name;
    char* const argv[] = {const_cast<char*>("/proc/self/exe"), const_cast<char*>(filter.c_str()), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv, environ);
    unsetenv(scale_variable);
    if (spawned != 0)
        return -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class html_control_golden : public html_control_test {
protected:
    void draw_and_compare(double scale, const char* golden) {
        SCOPED_TRACE(golden);
        ui_scale = scale;
        const SP<html_control> c(new html_control);
        c->set_html(release_notes_document());
        const int width = int(release_notes_width * scale);
        const int height = int(std::ceil(c->measure({double(width), 1e6}).preferred.y));
        load_broken_image();
        window_impl* w = open(c.get(), width, height);
        ASSERT_NE(w, nullptr);
        int drawn_width = 0, drawn_height = 0;
        std::vector<uint32_t> pixels = px_headless_pixels(w->native_window(), &drawn_width, &drawn_height);
        ASSERT_EQ(drawn_width, width);
        ASSERT_EQ(drawn_height, height);
        test_support::check_against_golden(golden, pixels, width, height);
        w->close();
        pump();
        ui_scale = 1;
    }
};

TEST_F(html_control_golden, release_notes_match_their_reviewed_images) {
    if (const char* scale = std::getenv(scale_variable)) {
        draw_and_compare(std::atof(scale), "html_release_notes_1_5x");
        return;
    }
    draw_and_compare(1.0, "html_release_notes");
    EXPECT_EQ(run_at_scale("1.5"), 0) << "the drawing at UI scale 1.5 differs; its output is above";
}

} // namespace
