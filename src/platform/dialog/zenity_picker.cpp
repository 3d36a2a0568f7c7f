#include "platform/dialog/zenity_picker.h"

#include "core/base/log.h"
#include "core/system/process.h"
#include "platform/px_platform.h"
#include "platform/px_timeouts.h"

#include <memory>
#include <thread>

namespace {

// What the waiting thread hands back; shared because its report may arrive after a quit ended the
// nested loop.
struct zenity_run {
    result<process_output> output = process_output{};
    bool finished = false;
};

} // namespace

std::string zenity_program() {
    return find_program_on_path("zenity");
}

px_paths_answer run_zenity_picker(const std::string& program, const picker_request& request,
                                  const char* what) {
    const std::vector<std::string> arguments = zenity_arguments(request);
    std::vector<const char*> argv{program.c_str()};
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    argv.push_back(nullptr);

    auto run = std::make_shared<zenity_run>();
    std::thread waiter([run, program, argv] {
        result<process_output> output =
            spawn_process(program, argv.data(), {}, {}, {}, spawn_inherit_environment);
        px_set_timeout(
            [run, output = std::move(output)]() mutable {
                run->output = std::move(output);
                run->finished = true;
            },
            0);
    });
    px_run_nested_loop([&] { return run->finished; });
    waiter.join();
    // A quit that ended the loop first leaves the answer unread: the program is on its way out.
    if (!run->finished)
        return std::nullopt;
    if (!run->output) {
        log_stream() << "Error showing " << what << " dialog: " << run->output.error().message;
        return std::nullopt;
    }
    const process_output& output = run->output.value();
    if (output.exit_code == 1)
        return std::nullopt;
    if (output.exit_code != 0) {
        log_stream() << "Error showing " << what << " dialog: " << output.exit_code;
        return std::nullopt;
    }
    std::vector<std::string> paths = zenity_paths(output.standard_output);
    if (paths.empty())
        return std::nullopt;
    return paths;
}
