// The console launcher's one pass: parse, settle the data folder, find or start the instance,
// forward.
#include "launcher/launch/program_main.h"

#include "core/base/log.h"
#include "core/fs/path.h"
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
        return 1;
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
    result<ipc_connection> connected = connect_to_named(substring(name));
    if (connected.ok()) {
        if (has_command_line_flag("--launch-or-new-window", argc, argv))
            line.new_window = 1;
        connection.connected = true;
        connection.connection = connected.release_value();
    } else {
        connection.last_error = connected.take_error();
        const std::string path = program_path();
        if (!path.empty()) {
            if (line.wait) {
                start_program(path, detached_start_arguments(line));
                wait_for_instance(name, connection);
            } else {
                start_program(path, std::vector<std::string>(argv, argv + argc));
            }
        }
    }
    return send_command_line(connection, line);
}
