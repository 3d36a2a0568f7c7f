// The merge tool with the real programs on Xvfb: `corvcmd mergetool BASE LEFT RIGHT -o OUT` opens
// the tool in the running `corvane` and waits; a click on a conflict's "Use this hunk" and on Save
// replaces OUT atomically and answers 0; Cancel answers 1 and leaves OUT alone.
#include "corvane/milestone/milestone_support.h"

#include "support/run_command.h"
#include "support/temp_dir.h"

#include <X11/extensions/XTest.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>

namespace {

using namespace milestone;

// Where the header's buttons sit, from the client area's top and right edges, with the test fonts.
constexpr int save_button_y = 18;
constexpr int save_button_right = 52;
constexpr int cancel_button_right = 145;

std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// corvcmd run on a thread of its own; its exit code once it ended.
class waiting_client {
public:
    explicit waiting_client(std::vector<std::string> argv)
        : thread_([this, argv = std::move(argv)] {
              code_ = test_support::run_command(argv).exit_code;
              done_ = true;
          }) {}
    ~waiting_client() { thread_.join(); }
    bool done() const { return done_; }
    int code() const { return code_; }
    // Up to 20 seconds.
    bool wait() const {
        for (int i = 0; i < 1000 && !done_; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return done_;
    }

private:
    std::atomic<bool> done_{false};
    std::atomic<int> code_{-1};
    std::thread thread_;
};

void click(Display* display, int x, int y) {
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
}

bool near(uint32_t rgb, uint32_t wanted) {
    const auto channel = [](uint32_t c, int shift) { return int((c >> shift) & 0xFF); };
    for (int shift : {0, 8, 16})
        if (std::abs(channel(rgb, shift) - channel(wanted, shift)) > 24)
            return false;
    return true;
}

// The middle of the first block of the colour (at least 6 by 6 pixels) in the area, scanned row by row.
bool find_block(const test_support::window_dump& dump, const screen_area& in, uint32_t colour, int& x,
                int& y) {
    for (int py = in.y; py + 6 < in.y + in.height; ++py)
        for (int px = in.x; px + 6 < in.x + in.width; ++px) {
            bool all = true;
            for (int dy = 0; dy < 6 && all; ++dy)
                for (int dx = 0; dx < 6 && all; ++dx)
                    all = near(dump.rgb(px + dx, py + dy), colour);
            if (all) {
                x = px + 3;
                y = py + 3;
                return true;
            }
        }
    return false;
}

class merge_tool_milestone : public testing::Test {
protected:
    void SetUp() override {
        if (!test_support::on_path("Xvfb") || !test_support::on_path("xwd"))
            GTEST_SKIP() << "needs Xvfb and xwd";
        ASSERT_TRUE(user.start_display());
        base = files.path() + "/base.txt";
        left = files.path() + "/left.txt";
        right = files.path() + "/right.txt";
        out = files.path() + "/out.txt";
        std::string b, l, r;
        for (int i = 0; i < 12; ++i) {
            const std::string line = "line " + std::to_string(i) + "\n";
            b += line;
            l += i == 3 ? "left " + line : line;
            r += i == 3 ? "right " + line : line;
        }
        write(base, b);
        write(left, l);
        write(right, r);
        write(out, "old\n");
        left_text = l;
    }

    Window open_tool(std::unique_ptr<waiting_client>& client) {
        client = std::make_unique<waiting_client>(std::vector<std::string>{
            test_support::test_binary("corvcmd"), "mergetool", base, left, right, "-o", out});
        return wait_for_window(user.peer(), "Merge Tool - Corvane");
    }
    // The screen once the tool shows its conflict button, waited for up to ten seconds.
    std::optional<test_support::window_dump> shown(const screen_area& area, int& x, int& y) {
        const screen_area left_pane{area.x, area.y, area.width / 3, area.height};
        for (int i = 0; i < 100; ++i) {
            std::optional<test_support::window_dump> dump =
                test_support::take_screenshot(user.display_name());
            if (dump && find_block(*dump, left_pane, 0x2d6cd0, x, y))
                return dump;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return std::nullopt;
    }

    test_support::temp_dir files;
    user_session user;
    std::string base, left, right, out, left_text;
};

TEST_F(merge_tool_milestone, save_after_using_a_hunk_writes_the_file_and_answers_0) {
    background_program corvane({"corvane"});
    ASSERT_NE(wait_for_window(user.peer(), "Corvane - Corvane"), 0u);
    struct stat before {};
    ASSERT_EQ(stat(out.c_str(), &before), 0);

    std::unique_ptr<waiting_client> client;
    const Window w = open_tool(client);
    ASSERT_NE(w, 0u) << "no merge tool window";
    const screen_area area = client_area(user.peer(), w);
    int x = 0, y = 0;
    ASSERT_TRUE(shown(area, x, y)) << "no conflict button in the left pane";
    keep_screenshot(user.display_name(), "merge_tool.png");
    EXPECT_FALSE(client->done()) << "corvcmd waits for the tool";

    click(user.peer(), x, y);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Save: the header's last button, at its right end.
    click(user.peer(), area.x + area.width - save_button_right, area.y + save_button_y);
    ASSERT_TRUE(client->wait()) << "corvcmd still waits";
    EXPECT_EQ(client->code(), 0);
    EXPECT_EQ(read_all(out), left_text);
    struct stat after {};
    ASSERT_EQ(stat(out.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << "replaced atomically";
    EXPECT_EQ(test_support::run_command({"sh", "-c", "ls -A '" + files.path() + "' | wc -l"}).out, "4\n")
        << "no temporary left";
}

TEST_F(merge_tool_milestone, cancel_answers_1_and_leaves_the_file_alone) {
    background_program corvane({"corvane"});
    ASSERT_NE(wait_for_window(user.peer(), "Corvane - Corvane"), 0u);
    std::unique_ptr<waiting_client> client;
    const Window w = open_tool(client);
    ASSERT_NE(w, 0u);
    const screen_area area = client_area(user.peer(), w);
    int x = 0, y = 0;
    ASSERT_TRUE(shown(area, x, y));
    // Cancel: left of Save.
    click(user.peer(), area.x + area.width - cancel_button_right, area.y + save_button_y);
    ASSERT_TRUE(client->wait());
    EXPECT_EQ(client->code(), 1);
    EXPECT_EQ(read_all(out), "old\n");
}

} // namespace
