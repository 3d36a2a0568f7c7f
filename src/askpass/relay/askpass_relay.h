// What SSH_ASKPASS runs: the program beside this one in its passphrase-prompt role, whose answer
// is relayed to the SSH client.
#pragma once

#include <string>
#include <vector>

struct askpass_child_result {
    // What the child wrote to its standard output.
    std::string output;
    // 1 when the child could not be started or its exit code cannot be read.
    int exit_code = 1;
};

// The name the child is started under: the program picks its role by it.
inline constexpr const char* askpass_role_name = "ssh-askpass-velvane";

// "corvane" in the folder of this program's executable; empty when that folder is unknown.
std::string askpass_child_path();

// Starts program with argv[0] argv0 and the arguments as they stand (an empty one included),
// standard input on /dev/null, standard output into a pipe and standard error passed on; reads the
// pipe to its end and waits for the child.
askpass_child_result run_askpass_child(const std::string& program, const std::string& argv0,
                                       const std::vector<std::string>& arguments);

// The whole program: runs the child, writes its output (up to a NUL) and answers its exit code.
int askpass_helper_main(int argc, char** argv);
