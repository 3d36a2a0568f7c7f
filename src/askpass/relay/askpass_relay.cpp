// Running the passphrase prompt and relaying its answer.
#include "askpass/relay/askpass_relay.h"

#include "core/fs/path.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs a program with its standard output tied to a pipe, gathers the output until end of file and
// returns it with an exit code. The helper's main uses this to start corvane from its own folder,
// passing its arguments on under another argv[0], then prints the answer and exits with the
// child's code.
extern char** environ;

std::string askpass_child_path() {
    const std::string folder = executable_directory();
    // An empty path makes run_askpass_child return without starting anything.
    if (folder.empty())
        return {};
    return path_join(folder, "corvane");
}

askpass_child_result run_askpass_child(const std::string& program, const std::string& argv0,
                                       const std::vector<std::string>& arguments) {
    askpass_child_result result;
    if (program.empty())
        return result;
    int pipe_ends[2];
    // Close-on-exec keeps both pipe ends out of the child; the copy made on descriptor 1 stays
    // open.
    if (pipe2(pipe_ends, O_CLOEXEC) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Standard output alone carries the answer: the child's warnings (X, fonts, drivers) go to
    // our standard error, where the SSH client shows them, instead of becoming the passphrase.
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(argv0.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t child = -1;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While this process held a write end, the read loop would never see end of file.
    close(pipe_ends[1]);
    if (spawned != 0) {
        close(pipe_ends[0]);
        return result;
    }
    char block[1024];
    for (;;) {
        const ssize_t got = read(pipe_ends[0], block, sizeof block);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        result.output.append(block, size_t(got));
    }
    // Waiting comes after draining, since a child blocked on a full pipe would never exit.
    close(pipe_ends[0]);
    int status = 0;
    pid_t waited;
    do {
        waited = waitpid(child, &status, 0);
    } while (waited < 0 && errno == EINTR);
    // A child ended by a signal, or a failed wait, counts as 1.
    result.exit_code = waited == child && WIFEXITED(status) ? WEXITSTATUS(status) : 1;
    return result;
}

int askpass_helper_main(int argc, char** argv) {
    // Writing to a closed pipe then fails with an error instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i] ? argv[i] : "");
    const askpass_child_result child = run_askpass_child(askpass_child_path(), askpass_role_name, arguments);
    std::fputs(child.output.c_str(), stdout);
    std::fflush(stdout);
    return child.exit_code;
}
