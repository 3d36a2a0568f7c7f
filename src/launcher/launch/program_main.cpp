// The console launcher's one pass: parse, settle the data folder, find or start the instance,
// forward.
#include "launcher/launch/program_main.h"

#include "core/base/log.h"
#include "core/fs/path.h"
#include "core/system/build_number.h"
#include "core/system/command_line_flag.h"
#include "core/system/ipc.h"
#include "core/system/process.h"
#include "corvane/app_core/pipe/instance_client.h"
#include "corvane/folders/data_folders.h"

#include <cstdio>
#include <ctime>

namespace {

constexpr int wait_attempts = 80;
constexpr long wait_step_ns = 50 * 1000 * 1000;

// The program beside the launcher; empty when the launcher's own path is unknown.
std::string program_path() {
    const std::string directory = executable_directory();
    if (directory.empty())
        return {};
    return directory + "/corvane";
}

void start_program(const std::string& path, const std::vector<std::string>& arguments) {
    std::vector<const char*> pointers;
    for (const std::string& argument : arguments)
        pointers.push_back(argument.c_str());
    start_process(substring(path), static_cast<int32_t>(pointers.size()), pointers.data(), substring());
}

// Polls the pipe of the instance just started.
void wait_for_instance(const std::string& name, instance_connection& connection) {
    for (int attempt = 0; attempt < wait_attempts; ++attempt) {
        if (attempt > 0) {
            const timespec step{0, wait_step_ns};
            nanosleep(&step, nullptr);
        }
        result<ipc_connection> connected = connect_to_named(substring(name));
        if (connected.ok()) {
            connection.connected = true;
            connection.connection = connected.release_value();
            return;
        }
        connection.last_error = connected.take_error();
    }
    connection.timed_out = true;
}

// The running instance's pipe, or a new instance's once it listens; false when there is neither
// (the new instance then started with the command line itself, unless wait_for_new is set).
void connect_to_instance(const std::string& name, const command_line& line, bool wait_for_new, int argc,
                         char** argv, instance_connection& connection);
int refuse_missing_repository(const command_line& parsed);

} // namespace

std::vector<std::string> detached_start_arguments(const command_line& line) {
    std::vector<std::string> arguments;
    arguments.emplace_back(line.argv0 ? line.argv0 : "");
    if (line.safe_mode)
        arguments.emplace_back("--safe-mode");
    if (line.background)
        arguments.emplace_back("-b");
    arguments.emplace_back("--waitforipc");
    return arguments;
}

int program_main(int argc, char** argv) {
    command_line line;
    if (!parse_command_line(argc, argv, line))
        return line.missing_repository.empty() ? 1 : refuse_missing_repository(line);
    if (line.help) {
        print_usage("corvcmd");
        return 0;
    }
    if (line.version) {
        std::printf("Corvane Build %s\n", program_build);
        return 0;
    }
    if (line.debug)
        debug_output_enabled = true;

    // Always the normal data folder, and so the normal instance's pipe: safe mode is the
    // instance's to apply.
    result<void> settled = resolve_data_directories(substring("Corvane"), line.safe_mode != 0, nullptr);
    if (!settled.ok()) {
        std::fprintf(stderr, "%s\n", settled.error().message.c_str());
        return 1;
    }
    const std::string name = single_instance_name();

    instance_connection connection;
    connect_to_instance(name, line, line.wait != 0, argc, argv, connection);
    if (connection.connected && has_command_line_flag("--launch-or-new-window", argc, argv))
        line.new_window = 1;
    return send_command_line(connection, line);
}

namespace {

void connect_to_instance(const std::string& name, const command_line& line, bool wait_for_new, int argc,
                         char** argv, instance_connection& connection) {
    result<ipc_connection> connected = connect_to_named(substring(name));
    if (connected.ok()) {
        connection.connected = true;
        connection.connection = connected.release_value();
        return;
    }
    connection.last_error = connected.take_error();
    const std::string path = program_path();
    if (path.empty())
        return;
    if (wait_for_new) {
        start_program(path, detached_start_arguments(line));
        wait_for_instance(name, connection);
    } else {
        start_program(path, std::vector<std::string>(argv, argv + argc));
    }
}

// A folder that holds no repository is refused in the running program's window too, as opening
// it there would be: the instance gets it to open and says why it cannot. The terminal has the
// message already; without a running program no window is started just to say it again.
int refuse_missing_repository(const command_line& parsed) {
    if (!resolve_data_directories(substring("Corvane"), false, nullptr).ok())
        return 1;
    result<ipc_connection> connected = connect_to_named(substring(single_instance_name()));
    if (!connected.ok())
        return 1;
    command_line shown;
    command_line_action open;
    open.kind = command_line_action_kind::open;
    open.repository = parsed.missing_repository;
    shown.actions.push_back(std::move(open));
    instance_connection connection;
    connection.connected = true;
    connection.connection = connected.release_value();
    send_command_line(connection, shown);
    return 1;
}

} // namespace
