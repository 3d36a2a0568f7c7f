// The one way the program runs git: one child with its output streamed back, watched for its end
// (and for a cancel when the run has one), its environment and log lines made the same way for
// every caller.
#pragma once

#include "corvane/operations/git/git_process_settings.h"

#include <functional>
#include <string>
#include <vector>

// std::functions: each is one question or notice of the run, given as a lambda.
struct git_run {
    // Element 0 stands for the program; the resolved git takes its place.
    std::vector<std::string> arguments;
    // Added to the inherited environment after the askpass entries, in order.
    std::vector<environment_variable> environment;
    std::string working_directory;
    const git_process_settings* settings = nullptr;
    // Asked every 100 ms while git runs; when it holds, git and everything it started are killed.
    // Empty for runs that always wait for git to end.
    std::function<bool()> cancelled;
    // Called on the running thread after every read, with all output so far: `output_prefix`
    // (output of earlier runs, may be null) followed by this run's output.
    std::function<void(const std::string& output)> on_output;
    const std::string* output_prefix = nullptr;
    // Standard error is discarded, so `output` holds standard output alone.
    bool standard_output_only = false;
    // When not 0: arguments[message_option] is "-m" and the next argument a text of any size
    // (a commit or tag message), which git reads from a private temporary file given with "-F"
    // instead, so that the command line stays short. The file is removed when git has ended.
    size_t message_option = 0;
    // Where that file is written; empty: the temporary folder. A commit's goes into the git
    // directory, where a message whose git the program did not see end is found again
    // (take_left_commit_message).
    std::string message_folder;
};

struct git_run_result {
    std::string output;  // this run's output, standard output and standard error interleaved
                         // (unless the run asked for standard output only)
    std::string failure; // empty when git ran and exited with 0; out_of_memory_text when its
                         // output outgrew the memory (git is then stopped)
};

// Blocks until git has ended and its output is read.
git_run_result run_git(const git_run& run);

// The environment entries every run adds: SSH_ASKPASS naming the askpass helper beside the
// program, SSH_ASKPASS_REQUIRE=force, then the run's own. They replace inherited entries of the
// same names; DISPLAY and XAUTHORITY pass through, since the askpass helper opens a window.
std::vector<environment_variable> git_environment(const std::vector<environment_variable>& extra);

// The user's pairs (the "git_env" setting) that neither the run's own pairs nor the askpass
// entries name, followed by the run's own: the program's variables win.
std::vector<environment_variable> with_user_environment(const std::vector<environment_variable>& own,
                                                        const std::vector<environment_variable>& user);

// The arguments as one line for the log, each quoted as one argument, with the user name and
// password part of every URL shown as "***".
std::string git_command_line_for_log(const std::string& program, const std::vector<std::string>& arguments);

// "scheme://user:secret@host/path" becomes "scheme://***@host/path"; other texts stay as they are.
std::string redact_url_userinfo(const std::string& text);
