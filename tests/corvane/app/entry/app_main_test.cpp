// The corvane program as a user starts it: "--help", "--version", a path that is no repository, and
// the roles it plays under other names. Each run has its own home and XDG folders, no display and
// a bounded time.
#include "corvane/app/roles/credential_role.h"
#include "support/git_fixture.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using test_support::temp_dir;

class corvane_program : public ::testing::Test {
protected:
    void SetUp() override { mkdir(runtime().c_str(), 0700); }

    // The program (or a link to it named argv0) with a time limit, in a private environment.
    // platform: the CORVANE_PLATFORM entry; empty leaves the choice to the missing display.
    test_support::command_output run(const std::string& program, const std::vector<std::string>& arguments,
                                     const std::string& platform = "headless") {
        std::vector<std::string> argv = {"timeout", "-s", "KILL", "20", program};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return test_support::run_command(argv, home_.path(), "",
                                         {"HOME=" + home_.path(), "XDG_CONFIG_HOME=" + (home_ / "config"),
                                          "XDG_CACHE_HOME=" + (home_ / "cache"),
                                          "XDG_RUNTIME_DIR=" + runtime(),
                                          "DISPLAY=", "CORVANE_PLATFORM=" + platform});
    }
    test_support::command_output run(const std::vector<std::string>& arguments) {
        return run(test_support::test_binary("corvane"), arguments);
    }
    // A link to the program under another name.
    std::string link_named(const std::string& name) {
        const std::string path = links_ / name;
        symlink(test_support::test_binary("corvane").c_str(), path.c_str());
        return path;
    }
    std::string runtime() const { return home_ / "run"; }

    struct measured_run {
        int exit_code = -1;
        std::string err;
        long peak_kib = 0;
    };
    // The program under argv0 reading the file at input_path on its standard input, with no
    // display, and its peak resident size as the kernel counted it. The size counts the test's own
    // image from before the program started, alike for every run, so runs are compared with each
    // other; the input stays in its file, out of that image.
    measured_run run_measured(const std::string& argv0, const std::vector<std::string>& arguments,
                              const std::string& input_path) {
        const std::string err_path = home_ / "stderr";
        std::vector<std::string> env = {"HOME=" + home_.path(),
                                        "XDG_CONFIG_HOME=" + (home_ / "config"),
                                        "XDG_CACHE_HOME=" + (home_ / "cache"),
                                        "XDG_RUNTIME_DIR=" + runtime(),
                                        "DISPLAY=",
                                        "CORVANE_PLATFORM="};
        const size_t own = env.size();
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            const std::string name = entry.substr(0, entry.find('=') + 1);
            bool replaced = false;
            for (size_t i = 0; i < own; ++i)
                replaced = replaced || env[i].compare(0, name.size(), name) == 0;
            if (!replaced)
                env.push_back(entry);
        }
        std::vector<std::string> args = {argv0};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv, envp;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        const int in = open(input_path.c_str(), O_RDONLY);
        const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int out = open("/dev/null", O_WRONLY);
        measured_run result;
        if (in < 0 || err < 0 || out < 0)
            return result;
        const pid_t child = fork();
        if (child == 0) {
            dup2(in, 0);
            dup2(out, 1);
            dup2(err, 2);
            execve(argv0.c_str(), argv.data(), envp.data());
            _exit(127);
        }
        close(in);
        close(err);
        close(out);
        int status = 0;
        rusage usage{};
        if (child < 0 || wait4(child, &status, 0, &usage) != child)
            return result;
        result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.peak_kib = usage.ru_maxrss;
        result.err = test_support::read_file(err_path);
        return result;
    }

    temp_dir home_;
    temp_dir links_;
};

const char* const usage_start = "Corvane build 2079\n\nUsage: corvane path ";

bool starts_with(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

TEST_F(corvane_program, help_and_version_answer_and_exit_0_help_winning) {
    struct answer {
        std::vector<std::string> arguments;
        std::string output_start;
    };
    const answer cases[] = {
        {{"--help"}, usage_start},
        {{"-h"}, usage_start},
        {{"--version"}, "Corvane Build 2079\n"},
        {{"-v"}, "Corvane Build 2079\n"},
        {{"--help", "--version"}, usage_start},
        {{"--version", "--help"}, usage_start},
        {{"--fwdargv0", "/opt/x/corvcmd", "--help"}, "Corvane build 2079\n\nUsage: corvcmd path "},
    };
    for (const answer& c : cases) {
        SCOPED_TRACE(c.arguments.front() + " " + c.arguments.back());
        const test_support::command_output out = run(c.arguments);
        EXPECT_EQ(out.exit_code, 0) << out.err;
        EXPECT_TRUE(starts_with(out.out, c.output_start)) << out.out;
        EXPECT_EQ(out.err, "");
    }
    EXPECT_EQ(run({"--version"}).out, "Corvane Build 2079\n");
}

TEST_F(corvane_program, path_outside_any_repository_fails_with_the_parsers_message_only) {
    const std::string outside = home_ / "not-a-repository";
    mkdir(outside.c_str(), 0700);
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{outside}, std::vector<std::string>{"--help", outside}}) {
        const test_support::command_output out = run(arguments);
        EXPECT_EQ(out.exit_code, 1);
        EXPECT_NE(out.out.find("Unable to find a git repository"), std::string::npos) << out.out;
        EXPECT_EQ(out.out.find("Usage:"), std::string::npos);
    }
    // Nothing past the command line happened: no folders were settled.
    struct stat status {};
    EXPECT_NE(stat((home_ / "config").c_str(), &status), 0);
}

// Without a display only the headless test backend could run: nobody would see the window, and the
// program would never end. It says so and fails instead, unless a test asked for that backend.
TEST_F(corvane_program, without_a_display_a_repository_start_fails_and_says_why) {
    test_support::git_repository repository;
    repository.write("a.txt", "a\n");
    repository.commit_all("one");
    const test_support::command_output out =
        run(test_support::test_binary("corvane"), {repository.path()}, "");
    EXPECT_EQ(out.exit_code, 1) << out.err;
    EXPECT_NE(out.err.find("Unable to open the display"), std::string::npos) << out.err;
}

TEST_F(corvane_program, names_choose_the_role) {
    // The credential helper's name matches exactly; the passphrase prompt's by its stem. Without a
    // display the dialog roles cannot ask, so they fail at once instead of waiting for nobody.
    const test_support::command_output credential = run(link_named("git-credential-velvane"), {"get"}, "");
    EXPECT_EQ(credential.exit_code, 1);
    EXPECT_EQ(credential.out, "");
    EXPECT_EQ(credential.err, "Unable to init px\n");
    const test_support::command_output stored = run(link_named("git-credential-velvane"), {"store"});
    EXPECT_EQ(stored.exit_code, 0);
    EXPECT_EQ(stored.out, "");

    const test_support::command_output not_credential =
        run(link_named("git-credential-velvane.exe"), {"--help"});
    EXPECT_EQ(not_credential.exit_code, 0);
    EXPECT_TRUE(
        starts_with(not_credential.out, "Corvane build 2079\n\nUsage: git-credential-velvane.exe path "))
        << not_credential.out;

    for (const char* name : {"ssh-askpass-velvane.exe", "ssh-askpass-velvane"}) {
        SCOPED_TRACE(name);
        const test_support::command_output askpass = run(link_named(name), {"--help"}, "");
        EXPECT_EQ(askpass.exit_code, 1);
        EXPECT_EQ(askpass.out, "") << "the role never reads the command line";
        EXPECT_EQ(askpass.err, "Unable to init px\n");
    }
}

// git's requests are a few short lines: a huge one is refused where it passes the bound, so what the
// helper holds does not grow with what is piped into it.
TEST_F(corvane_program, the_credential_helper_refuses_a_huge_request_and_stays_small) {
    const std::string helper = link_named("git-credential-velvane");
    const std::string plain_request = home_ / "plain-request";
    test_support::write_file(plain_request, "protocol=https\nhost=example.com\n");
    const measured_run plain = run_measured(helper, {"get"}, plain_request);
    EXPECT_EQ(plain.exit_code, 1);
    EXPECT_EQ(plain.err, "Unable to init px\n");

    const std::string huge_request = home_ / "huge-request";
    {
        FILE* file = fopen(huge_request.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        fputs("protocol=https\nhost=", file);
        const std::string chunk(size_t{1} << 20, 'h');
        for (int i = 0; i < 50; ++i)
            fwrite(chunk.data(), 1, chunk.size(), file);
        fputs("\n", file);
        fclose(file);
    }
    const measured_run refused = run_measured(helper, {"get"}, huge_request);
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(refused.err, credential_request_too_long_error);
    ASSERT_GT(plain.peak_kib, 0);
    // The ordinary request is the measure: 16 MiB of slack is far below the 50 MiB line.
    EXPECT_LT(refused.peak_kib, plain.peak_kib + 16 * 1024)
        << "peak " << refused.peak_kib << " KiB against " << plain.peak_kib << " KiB";
}

} // namespace
