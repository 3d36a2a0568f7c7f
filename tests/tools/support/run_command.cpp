// Runs a program for a test and captures its output; independent of the code under test.
#include "support/run_command.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace test_support {

namespace {

// Builds the child's environment with one entry for each name in extra. Inherited entries whose
// name appears there are dropped first. With TZ=UTC and then TZ=CET in extra, the inherited TZ
// goes, TZ=UTC is skipped because a later entry has its name, and only TZ=CET is passed on.
std::vector<std::string> merged_environment(const std::vector<std::string>& extra) {
    std::vector<std::string> result;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        std::string name = entry.substr(0, entry.find('='));
        bool overridden = false;
        for (auto& x : extra)
            if (x.substr(0, x.find('=')) == name)
                overridden = true;
        if (!overridden)
            result.push_back(entry);
    }
    // A later entry of a name wins over an earlier one, so callers can override git()'s own.
    for (size_t i = 0; i < extra.size(); ++i) {
        const std::string name = extra[i].substr(0, extra[i].find('='));
        bool overridden_later = false;
        for (size_t j = i + 1; j < extra.size() && !overridden_later; ++j)
            overridden_later = extra[j].substr(0, extra[j].find('=')) == name;
        if (!overridden_later)
            result.push_back(extra[i]);
    }
    return result;
}

} // namespace

// Starts the child with its three standard streams on pipes, then serves all of them from one poll
// loop. Writing all input before reading any output could deadlock: the child would block on a
// full output pipe while this side blocks on a full input pipe.
command_output run_command(const std::vector<std::string>& argv, const std::string& directory,
                           const std::string& input, const std::vector<std::string>& environment,
                           int limit_ms) {
    // A child may exit without reading its input. Writing then fails with EPIPE instead of ending
    // the test program. The setting is process-wide and stays after the call.
    std::signal(SIGPIPE, SIG_IGN);
    int in_pipe[2], out_pipe[2], err_pipe[2];
    // Close-on-exec keeps the original pipe ends out of the child; the dup2 copies at 0, 1 and 2
    // do not inherit the flag. A child holding its own write end of in_pipe would never see the
    // end of its input.
    if (pipe2(in_pipe, O_CLOEXEC) || pipe2(out_pipe, O_CLOEXEC) || pipe2(err_pipe, O_CLOEXEC)) {
        std::perror("pipe2");
        std::abort();
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
    if (!directory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());

    // These pointers refer into argv and env_strings, so both must outlive the spawn call.
    std::vector<char*> args;
    for (auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    auto env_strings = merged_environment(environment);
    std::vector<char*> env;
    for (auto& e : env_strings)
        env.push_back(e.data());
    env.push_back(nullptr);

    pid_t pid = 0;
    int spawn_error = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent gives up the child's ends. If it kept a write end of an output pipe open, read()
    // would never report the end of the output.
    close(in_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);
    command_output output;
    // posix_spawnp returns the error number itself. exit_code keeps its default of -1 here, and
    // err holds the reason.
    if (spawn_error) {
        close(in_pipe[1]);
        close(out_pipe[0]);
        close(err_pipe[0]);
        output.err = std::string("cannot start ") + argv[0] + ": " + std::strerror(spawn_error);
        return output;
    }

    size_t written = 0;
    int stdin_fd = in_pipe[1];
    // With nothing to send, closing at once lets the child see end of input.
    if (input.empty()) {
        close(stdin_fd);
        stdin_fd = -1;
    } else {
        // A blocking write of a large input would stall this loop while the child waits for its
        // output to be read.
        fcntl(stdin_fd, F_SETFL, O_NONBLOCK);
    }
    int fds[2] = {out_pipe[0], err_pipe[0]};
    std::string* sinks[2] = {&output.out, &output.err};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    bool timed_out = false;
    // Runs until both outputs have ended and the input is delivered or refused. A closed
    // descriptor is marked -1 and left out of the next poll.
    while (fds[0] >= 0 || fds[1] >= 0 || stdin_fd >= 0) {
        pollfd p[3];
        int n = 0;
        for (int i = 0; i < 2; ++i)
            if (fds[i] >= 0)
                p[n++] = {fds[i], POLLIN, 0};
        if (stdin_fd >= 0)
            p[n++] = {stdin_fd, POLLOUT, 0};
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                .count();
        // The time left is worked out anew each round, so steady output cannot stretch the limit.
        // Once it is used up, ready is 0 without polling, which counts as a timeout.
        const int ready = left > 0 ? poll(p, n, int(left)) : 0;
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (ready == 0) {
            timed_out = true;
            break;
        }
        for (int k = 0; k < n; ++k) {
            // revents can also report a hangup or an error that was not asked for; the read or
            // write below then finds out which.
            if (!p[k].revents)
                continue;
            if (p[k].fd == stdin_fd) {
                // A write may take only part of the input. If the pipe accepts 65536 of 100000
                // bytes, the next round goes on with the remaining 34464.
                ssize_t w = write(stdin_fd, input.data() + written, input.size() - written);
                if (w > 0)
                    written += size_t(w);
                // EAGAIN only means the pipe is full for now. Another error, such as EPIPE from a
                // child that stopped reading, drops the rest of the input without failing the run.
                if (w < 0 && errno != EAGAIN) {
                    close(stdin_fd);
                    stdin_fd = -1;
                } else if (written == input.size()) {
                    close(stdin_fd);
                    stdin_fd = -1;
                }
                continue;
            }
            for (int i = 0; i < 2; ++i) {
                if (p[k].fd != fds[i])
                    continue;
                char buffer[65536];
                ssize_t r = read(fds[i], buffer, sizeof buffer);
                if (r > 0) {
                    // Output is kept as it arrives, so a program killed later still leaves what it
                    // printed until then.
                    sinks[i]->append(buffer, size_t(r));
                } else if (r == 0 || errno != EINTR) {
                    // Reached at end of output or on a real error; an interrupted read leaves the
                    // pipe open for the next round.
                    close(fds[i]);
                    fds[i] = -1;
                }
            }
        }
    }
    // Only a timeout or a failed poll leaves descriptors open here.
    for (int& fd : fds)
        if (fd >= 0)
            close(std::exchange(fd, -1));
    if (stdin_fd >= 0)
        close(stdin_fd);
    int status = 0;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Closed outputs do not mean the child has ended, so it gets the rest of the time to exit.
    // After a timeout the limit is 0: one last check, then the kill.
    if (!wait_for_child(pid, status, timed_out ? 0 : std::max(0, int(left.count())))) {
        output.exit_code = -1;
        output.err += std::string(output.err.empty() ? "" : "\n") + argv[0] +
                      " was killed: it ran longer than " + std::to_string(limit_ms) + " ms";
        return output;
    }
    // Death by a signal is reported the way shells do it: SIGKILL, number 9, gives 137.
    output.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return output;
}

// Asks every 2 ms without blocking. The check comes before the deadline test, so even a limit of 0
// reaps a child that has already ended.
bool wait_for_child(pid_t child, int& status, int limit_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    for (;;) {
        const pid_t ended = waitpid(child, &status, WNOHANG);
        if (ended == child)
            return true;
        if (ended < 0 && errno != EINTR)
            return false;
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        usleep(2000);
    }
    kill(child, SIGKILL);
    // This wait may block, since SIGKILL cannot be caught; it reaps the child so that no zombie
    // stays behind.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return false;
}

// LC_ALL=C keeps git's messages untranslated for tests that compare them, and
// GIT_TERMINAL_PROMPT=0 makes git fail rather than wait for someone to type credentials.
const std::vector<std::string>& git_environment() {
    static const std::vector<std::string> environment = {
        "GIT_CONFIG_NOSYSTEM=1",
        "GIT_CONFIG_GLOBAL=/dev/null",
        "GIT_AUTHOR_NAME=Test Author",
        "GIT_AUTHOR_EMAIL=author@example.com",
        "GIT_AUTHOR_DATE=1700000000 +0100",
        "GIT_COMMITTER_NAME=Test Committer",
        "GIT_COMMITTER_EMAIL=committer@example.com",
        "GIT_COMMITTER_DATE=1700000000 +0100",
        "GIT_TERMINAL_PROMPT=0",
        "LC_ALL=C",
        "TZ=UTC",
    };
    return environment;
}

command_output git(const std::string& directory, const std::vector<std::string>& arguments,
                   const std::string& input) {
    std::vector<std::string> argv = {"git", "-c", "init.defaultBranch=main", "-c",
                                     "protocol.file.allow=always",
                                     // no housekeeping processes after each commit, fetch or push
                                     "-c", "maintenance.auto=false", "-c", "receive.autogc=false"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return run_command(argv, directory, input, git_environment());
}

std::string git_ok(const std::string& directory, const std::vector<std::string>& arguments,
                   const std::string& input) {
    auto result = git(directory, arguments, input);
    // A program that could not start or was killed has exit code -1 and so aborts here too.
    if (result.exit_code != 0) {
        std::string line;
        for (auto& a : arguments)
            line += " " + a;
        std::fprintf(stderr, "git%s failed (%d) in %s:\n%s%s", line.c_str(), result.exit_code,
                     directory.c_str(), result.out.c_str(), result.err.c_str());
        std::abort();
    }
    return result.out;
}

std::string test_binary(const std::string& name) {
    return std::string(CORVANE_BIN_DIR) + "/" + name;
}

} // namespace test_support
