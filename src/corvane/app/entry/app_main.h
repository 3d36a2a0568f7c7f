// The program's entry: the role by name, the crash handler, then the client's start-up sequence,
// which either ends early (usage, version, forwarded to the running instance, failures) or becomes
// the primary instance and runs the main loop until the process ends.
#pragma once

struct command_line;
class log_message_router;

// The exit code; once the main loop is reached it does not return, the process ends inside.
int app_main(int argc, char** argv);

struct startup_outcome {
    // The process should end now with exit_code; false when the main loop is next.
    bool finished = false;
    int exit_code = 0;
};

// The client's sequence from the command line up to the main loop, the start-up loader started.
// line and router must outlive the run.
startup_outcome start_client(int argc, char** argv, command_line& line, log_message_router* router = nullptr);
