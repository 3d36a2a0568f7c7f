/*
 * Drives px_shell_open and px_open_file against a script named xdg-open placed first on PATH, and
 * judges them by the lines the script appends to a record file and by the captured log. The script
 * learns the record's path and the probe descriptor from the environment, so both are set before
 * any text is opened. Openers run concurrently with the test, so results are read through runs(),
 * which polls the file. Two tests without the fixture check the refusal line's format and the
 * desktop folder lookup.
 */
#include "platform/px_shell.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/shell/shell_open_rules.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/text_lines.h"

namespace {

using test_support::read_file;
using test_support::write_file;

// A stand-in for the desktop's opener on PATH: each run appends its argument count, its first
// argument and whether the descriptor named by PROBE_FD was open in it.
class shell_open : public ::testing::Test {
protected:
    void SetUp() override {
        saved_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
        write_file(dir / "bin/xdg-open", "#!/bin/sh\n"
                                         "open=no; [ -e /proc/$$/fd/$PROBE_FD ] && open=yes\n"
                                         "printf '%s|%s|%s\\n' \"$#\" \"$1\" \"$open\" >> \"$RECORD\"\n");
        chmod((dir / "bin/xdg-open").c_str(), 0755);
        // The script's folder goes in front of the old PATH, so a lookup finds it before an
        // installed xdg-open.
        setenv("PATH", (dir.path() + "/bin:" + saved_path_).c_str(), 1);
        setenv("RECORD", record().c_str(), 1);
        // A descriptor without close-on-exec that the opener must not inherit.
        probe_fd_ = open("/dev/null", O_RDONLY);
        setenv("PROBE_FD", std::to_string(probe_fd_).c_str(), 1);
    }
    void TearDown() override {
        setenv("PATH", saved_path_.c_str(), 1);
        unsetenv("RECORD");
        unsetenv("PROBE_FD");
        close(probe_fd_);
    }

    std::string record() const { return dir / "record.txt"; }

    // The recorded runs once there are at least count of them (waiting at most five seconds).
    std::vector<std::string> runs(size_t count) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        std::vector<std::string> lines;
        for (;;) {
            lines.clear();
            if (access(record().c_str(), F_OK) == 0)
                lines = test_support::split_lines(read_file(record()));
            // After the deadline the lines found so far are returned, so a missing run fails the
            // caller's comparison instead of hanging the test.
            if (lines.size() >= count || std::chrono::steady_clock::now() > deadline)
                return lines;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // Resolves links anywhere in the path, the temporary folder's own included; a path that cannot
    // be resolved comes back unchanged.
    std::string real(const std::string& path) const {
        char resolved[PATH_MAX];
        return realpath(path.c_str(), resolved) ? resolved : path;
    }

    test_support::temp_dir dir;

private:
    std::string saved_path_;
    int probe_fd_ = -1;
};

TEST_F(shell_open, accepted_texts_reach_the_opener_as_one_argument) {
    const std::string quoted = dir / "it's a \"quoted\" file.txt";
    write_file(quoted, "x");
    const std::string target = dir / "target.txt";
    write_file(target, "x");
    const std::string link = dir / "link";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    const std::string spaced = dir / "with space.md";
    write_file(spaced, "x");

    // If a shell evaluated this text, the command substitution would create the file p, whose
    // absence is checked at the end.
    const std::string injected = "https://x/$(touch " + (dir / "p") + ")";
    // Web and mail addresses must arrive unchanged, letter case included. Local files must arrive
    // as resolved paths: link becomes target.txt, and with%20space.md becomes with space.md.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"HTTPS://Example.com/a?b=c", "HTTPS://Example.com/a?b=c"},
        {"hTTp://x", "hTTp://x"},
        {"MailTo:someone@example.com", "MailTo:someone@example.com"},
        {quoted, real(quoted)},
        {link, real(target)},
        {"file://" + dir.path() + "/with%20space.md", real(spaced)},
        {injected, injected},
    };
    for (const auto& [text, _] : cases)
        px_shell_open(text);
    std::vector<std::string> lines = runs(cases.size());
    ASSERT_EQ(lines.size(), cases.size());
    std::vector<std::string> expected;
    for (const auto& [_, argument] : cases)
        expected.push_back("1|" + argument + "|no");
    // The openers run concurrently: compare as sets.
    std::sort(lines.begin(), lines.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(lines, expected);
    EXPECT_NE(access((dir / "p").c_str(), F_OK), 0);
}

TEST_F(shell_open, refused_texts_never_run_the_opener_and_log_one_short_line) {
    const std::string program = dir / "tool.sh";
    write_file(program, "#!/bin/sh\n");
    chmod(program.c_str(), 0755);
    const std::string entry = dir / "app.desktop";
    write_file(entry, "[Desktop Entry]\n");
    // The .txt name is a link to the .desktop file, so judging the given name alone would let it
    // through.
    const std::string disguised = dir / "notes.txt";
    ASSERT_EQ(symlink(entry.c_str(), disguised.c_str()), 0);
    write_file(dir / "plain.txt", "x");

    const std::vector<std::string> refused = {
        "-x",
        "javascript:alert(1)",
        "ftp://host/file",
        dir / "missing.txt",
        program,
        entry,
        disguised,
        "https://x/\nrm -rf ~",
        " https://x",
        "plain.txt",
        dir.path(),
        "file://elsewhere" + dir.path() + "/plain.txt",
        "https://" + std::string(200, 'a') + "\x1b[31m",
    };
    test_support::log_capture log;
    for (const std::string& text : refused)
        px_shell_open(text);
    // px_open_file also refuses a web address, a kind of text px_shell_open accepts. These two
    // calls are the 2 added to the expected line count.
    px_open_file(program);
    px_open_file("https://example.com");

    const std::vector<std::string> lines = log.lines();
    ASSERT_EQ(lines.size(), refused.size() + 2);
    for (const std::string& line : lines) {
        EXPECT_LE(line.size(), 80u) << line;
        for (char c : line)
            EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7F) << line;
    }
    // Index 7 is the text with the line break, so the order of the refused list matters here. The
    // break is written as \x0a, which keeps the entry on one line.
    EXPECT_EQ(lines[7], "Refused to open: https://x/\\x0arm -rf ~");

    // The opener's first run is the accepted file opened last.
    px_open_file(dir / "plain.txt");
    EXPECT_EQ(runs(1), std::vector<std::string>{"1|" + real(dir / "plain.txt") + "|no"});
}

TEST(shell_open_rules, the_refusal_line_keeps_whole_characters_within_eighty_bytes) {
    // The prefix takes 17 bytes and this text 68, together 85. Keeping 60 bytes of the text and
    // adding three dots gives 17 + 60 + 3 = 80.
    const std::string long_text = std::string(62, 'a') + "\xc3\xa9\xc3\xa9\xc3\xa9";
    const std::string line = refusal_log_line(long_text);
    EXPECT_LE(line.size(), 80u);
    EXPECT_EQ(line, "Refused to open: " + std::string(60, 'a') + "...");
    // A backslash is doubled so that a literal \x09 in a text cannot be mistaken for an escaped
    // tab.
    EXPECT_EQ(refusal_log_line("short\t\\"), "Refused to open: short\\x09\\\\");
}

TEST(shell_desktop, the_desktop_folder_comes_from_the_user_dirs_file) {
    test_support::temp_dir home;
    write_file(home / "config/user-dirs.dirs", "# comment\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
    const std::string saved_home = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", home.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    // $HOME in the file's value is replaced by the HOME set above. The folder itself is not
    // created here, so the answer does not depend on its existence.
    EXPECT_EQ(px_desktop_directory(), home / "Schreibtisch");
    setenv("HOME", saved_home.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
}

} // namespace
