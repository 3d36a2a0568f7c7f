// The askpass relay, run as a copy beside stand-in programs: only the child's standard output is
// relayed (its warnings stay on standard error), the exit code is passed on, the arguments arrive
// unchanged under the role's name, and a missing program gives exit 1 and no answer.
#include "askpass/relay/askpass_relay.h"

#include <gtest/gtest.h>

#include "support/run_command.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using test_support::run_command;
using test_support::write_file;

class askpass_relay_test : public testing::Test {
protected:
    // The helper is copied into this test's own directory, so the program beside it is whatever
    // the test places there, or nothing at all.
    void SetUp() override {
        helper = dir / "ssh-askpass-velvane";
        fs::copy_file(test_support::test_binary("ssh-askpass-velvane"), helper);
    }
    // Puts a shell script where the helper looks for its program. The permissions matter: without
    // the execute bit the script could not be started directly.
    void stub(const std::string& script) {
        write_file(dir / "corvane", "#!/bin/sh\n" + script);
        fs::permissions(dir / "corvane", fs::perms::owner_all);
    }
    // A file that cannot be opened reads as an empty string, so a child that never wrote its
    // record shows up as a mismatch in the caller's comparison.
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    test_support::temp_dir dir;
    std::string helper;
};

TEST_F(askpass_relay_test, relays_standard_output_alone_and_the_exit_code) {
    // With the newline its row adds, the child writes 3001 bytes, and the whole answer has to come
    // back.
    const std::string long_answer(3000, 'p');
    const struct {
        const char* name;
        std::string script;
        std::string out;
        int exit_code;
    } rows[] = {
        {"answer with a warning", "echo 'Xlib warning: extension missing' >&2\nprintf 'secret\\n'\n",
         "secret\n", 0},
        {"cancelled", "echo 'fontconfig: warning' >&2\nexit 1\n", "", 1},
        {"past one read block", "printf '" + long_answer + "\\n'\n", long_answer + "\n", 0},
        {"stops at a NUL", "printf 'ab\\000cd\\n'\n", "ab", 0},
        {"other exit codes", "printf 'x\\n'\nexit 7\n", "x\n", 7},
        // Standard input is not the SSH client's: the child sees its end at once.
        {"no standard input", "if read line; then echo took-input; fi\nexit 1\n", "", 1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        stub(r.script);
        // The helper is given "typed" on its own standard input. If the child inherited that
        // input, the last row's read would succeed and took-input would appear in the output.
        const test_support::command_output ran = run_command({helper, "Enter passphrase:"}, "", "typed\n");
        EXPECT_EQ(ran.out, r.out);
        EXPECT_EQ(ran.exit_code, r.exit_code);
        // Only the rows that write to standard error are checked for it; the text of each such row
        // contains the word "warning".
        if (std::string(r.script).find(">&2") != std::string::npos)
            EXPECT_NE(ran.err.find("warning"), std::string::npos) << "warnings stay on standard error";
    }
}

TEST_F(askpass_relay_test, arguments_arrive_unchanged_under_the_role_name) {
    fs::copy_file(test_support::test_binary("argv_recorder"), dir / "corvane");
    const std::string record = dir / "argv";
    // Quotes, spaces, trailing backslashes and a newline would be altered if the arguments were
    // joined into one command line and split again.
    const std::vector<std::string> arguments = {"Enter passphrase for key '/home/u/.ssh/id_ed25519': ",
                                                "say \"hi\"", "ends in backslashes\\\\", "", "two\nlines"};
    std::vector<std::string> argv = {helper};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const test_support::command_output ran = run_command(argv, "", "", {"CORVANE_ARGV_RECORD=" + record});
    EXPECT_EQ(ran.exit_code, 0) << ran.err;
    // The record holds one argument per line, starting with argv[0]. That first line must be the
    // role name, not the path of the helper or of the program it ran.
    std::string expected = std::string(askpass_role_name) + "\n";
    for (const std::string& a : arguments)
        expected += a + "\n";
    EXPECT_EQ(read(record), expected);
}

TEST_F(askpass_relay_test, without_the_program_beside_it_nothing_is_written_and_it_fails) {
    const test_support::command_output ran = run_command({helper, "prompt"});
    EXPECT_EQ(ran.out, "");
    EXPECT_EQ(ran.exit_code, 1);

    // Calls the function in this process, without the helper around it: a failed start is reported
    // as exit code 1 with no output, not as an exception.
    const askpass_child_result none = run_askpass_child("", askpass_role_name, {});
    EXPECT_EQ(none.exit_code, 1);
    EXPECT_EQ(none.output, "");
}

} // namespace
