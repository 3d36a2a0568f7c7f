#include "platform/dialog/zenity_picker.h"

#include "core/base/log.h"
#include "core/concurrency/thread.h"
#include "core/system/process.h"
#include "platform/px_platform.h"
#include "platform/px_timeouts.h"

#include <atomic>
#include <memory>
#include <thread>

namespace {

// What the reading thread hands back through the main queue; shared because its report may arrive
// after a quit ended the nested loop.
struct zenity_run {
    std::string output;
    int32_t exit_code = 1;
    bool finished = false;
};

} // namespace

std::string zenity_program() {
    return find_program_on_path("zenity");
}

px_paths_answer run_zenity_picker(const std::string& program, const picker_request& request,
                                  const char* what) {
    std::vector<std::string> arguments{program};
    for (std::string& argument : zenity_arguments(request))
        arguments.push_back(std::move(argument));
    // Its warnings go elsewhere: the output is the answer.
    result<streaming_process> started =
        start_streaming_process(program, arguments, {}, spawn_inherit_environment | spawn_discard_error, {});
    if (!started) {
        log_stream() << "Error showing " << what << " dialog: " << started.error().message;
        return std::nullopt;
    }
    streaming_process child = std::move(started.value());

    auto run = std::make_shared<zenity_run>();
    std::atomic<bool> abandoned{false};
    std::thread reader([&child, &abandoned, run] {
        alternate_signal_stack signal_stack;
        // The watcher ends the picker's whole group once it exits (or is abandoned), so the
        // output always reaches its end.
        std::thread watcher([&] {
            alternate_signal_stack watcher_signal_stack;
            process_exit_watcher(child, [&] { return abandoned.load(); });
        });
        std::string output;
        char buffer[4096];
        for (int64_t n; (n = child.read_output(buffer, sizeof buffer)) > 0;)
            output.append(buffer, static_cast<size_t>(n));
        watcher.join();
        int32_t exit_code = 1;
        child.reap(exit_code);
        px_set_timeout(
            [run, output = std::move(output), exit_code]() mutable {
                run->output = std::move(output);
                run->exit_code = exit_code;
                run->finished = true;
            },
            0);
    });
    px_run_nested_loop([&] { return run->finished; });
    // A quit ended the loop first: the program is on its way out and the picker goes with it.
    if (!run->finished)
        abandoned = true;
    reader.join();
    if (!run->finished)
        return std::nullopt;
    if (run->exit_code == 1)
        return std::nullopt;
    if (run->exit_code != 0) {
        log_stream() << "Error showing " << what << " dialog: " << run->exit_code;
        return std::nullopt;
    }
    std::vector<std::string> paths = zenity_paths(run->output);
    if (paths.empty())
        return std::nullopt;
    return paths;
}
