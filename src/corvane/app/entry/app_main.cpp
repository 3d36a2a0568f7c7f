/*
 * Takes the process from main to its main loop. app_main sends the two helper roles off to their
 * own functions before any client set-up; the client gets its crash handler and log router and
 * then goes through start_client. There each step either ends the start with a finished outcome
 * and an exit code or lets the next one run, in an order that matters: command line, data folders,
 * single instance, platform, renderers, loader. An unfinished outcome leads into the main loop,
 * after which the process exits without unwinding, so the objects the loader points to stay valid
 * until the end.
 */
#include "corvane/app/entry/app_main.h"

#include "core/base/log.h"
#include "core/concurrency/log_message_router.h"
#include "core/concurrency/task_scheduler.h"
#include "core/fs/file.h"
#include "core/fs/path.h"
#include "core/system/build_number.h"
#include "core/system/command_line_flag.h"
#include "core/system/ipc.h"
#include "core/system/process.h"
#include "corvane/app/build_info.h"
#include "corvane/app/crash/crash_handler.h"
#include "corvane/app/entry/roles.h"
#include "corvane/app/self_update/installer_handoff.h"
#include "corvane/app/startup/app_loader.h"
#include "corvane/app/startup/display_check.h"
#include "corvane/app/startup/loader_config.h"
#include "corvane/app/windows/secondary_window_list.h"
#include "corvane/app_core/command_line/command_line.h"
#include "corvane/app_core/pipe/instance_client.h"
#include "corvane/folders/data_folders.h"
#include "platform/px_appearance.h"
#include "platform/px_input.h"
#include "platform/px_ipc.h"
#include "platform/px_platform.h"
#include "render/gl/gl_renderer_hooks.h"
#include "render/raster/skia_render_context.h"
#include "ui/resources/cache/startup_cache.h"
#include "ui/resources/diagnostics/control_tree_text.h"
#include "ui/window/factory/default_window_factory.h"
#include "ui/window/impl/control_tree_dump.h"

#include <cstdio>
#include <ctime>
#include <string>

namespace {

// Five attempts with a 50 ms pause after each failure delay the start by about 250 ms at most.
constexpr int instance_attempts = 5;
// Must stay below 1'000'000'000: nanosleep rejects a larger nanosecond field, and the loop below,
// which repeats on failure, would then never end.
constexpr long instance_retry_ns = 50'000'000;

void sleep_between_attempts() {
    // When a signal interrupts the sleep, nanosleep stores the time left in pause, so the next
    // round sleeps just the remainder.
    timespec pause{0, instance_retry_ns};
    while (nanosleep(&pause, &pause) != 0) {
    }
}

// Forwards to the running instance, or takes the pipe. finished with the instance's answer when
// forwarded; after five failed attempts the program runs on without a pipe.
startup_outcome become_single_instance(const std::string& name, command_line& line) {
    for (int attempt = 0; attempt < instance_attempts; ++attempt) {
        // Connecting comes before creating the pipe, so an instance that already listens gets the
        // command line. If another process takes the name between the two steps, creation fails
        // and a later round can connect to it.
        result<ipc_connection> connected = connect_to_named(name);
        if (connected) {
            // A start without actions would give the running instance nothing to do, so it becomes
            // a request for a new window.
            if (line.actions.empty())
                line.new_window = 1;
            instance_connection connection;
            connection.connected = true;
            connection.connection = connected.release_value();
            return {true, send_command_line(connection, line)};
        }
        if (px_create_single_instance_pipe(name.c_str()))
            return {};
        sleep_between_attempts();
    }
    return {};
}

void log_startup(bool safe_mode) {
    const data_folders& folders = data_directories();
    log_stream() << "startup, version: " << program_build << " " << build_platform << " "
                 << build_architecture;
    if (safe_mode)
        log_stream() << "SAFE MODE - overriding packages, state and cache paths";
    log_stream() << "executable: " << folders.executable_file;
    log_stream() << "application: " << folders.executable_directory;
    log_stream() << "working dir: " << current_directory();
    log_stream() << "packages path: " << folders.packages_directory;
    log_stream() << "state path: " << folders.state_directory;
}

// Crash reports go to the local data folder from now on; before, they went to standard error.
void settle_crash_reports(const data_folders& folders) {
    // A failure is logged and the start goes on, as reports still have standard error to go to.
    const std::string folder = path_join(folders.local_data_directory, "Crash");
    if (result<void> set = set_crash_report_folder(folder, folders.development_build); !set)
        log_stream() << "Crash reports stay on standard error: " << set.error().message;
}

// Lives until the process ends: after the main loop nothing is torn down.
app_loader* loader = nullptr;

// Builds the loader over the settled folders and starts it; false when it refuses to start.
bool start_loader(const data_folders& folders, bool safe_mode, command_line& line,
                  log_message_router* router) {
    // The setup carries plain pointers to line and router, which the loader does not own.
    app_loader_setup setup;
    setup.config = make_loader_config(folders, data_folder_environment_from_process(), safe_mode);
    setup.state_directory = folders.state_directory;
    setup.line = &line;
    setup.log_router = router;
    auto* made = new app_loader(std::move(setup));
    // The factory takes addresses of the loader's own binding tables, so it can be made only once
    // the loader exists. It is set, like the other parts, before start().
    made->set_window_factory(std::make_unique<default_window_factory>(
        &made->key_bindings(), &made->pointer_bindings(), &made->scroll_bar_pointer_bindings()));
    made->set_secondary_windows(std::make_unique<secondary_window_list>());
    made->set_timers(std::make_unique<work_queue_timer_scheduler>(px_main_queue));
    // The pointer is published only after a successful start; a loader that refuses is deleted
    // here and loader stays null.
    if (!made->start()) {
        log_stream() << "Unable to init loader";
        delete made;
        return false;
    }
    loader = made;
    return true;
}

} // namespace

startup_outcome start_client(int argc, char** argv, command_line& line, log_message_router* router) {
    if (!parse_command_line(argc, argv, line))
        return {true, 1};
    if (line.help) {
        // argv0 can be null, in which case the usage text falls back to a fixed name.
        print_usage(line.argv0 ? usage_program_name(line.argv0).c_str() : "corvane");
        return {true, 0};
    }
    if (line.version) {
        std::printf("Corvane Build %s\n", program_build);
        return {true, 0};
    }
    if (line.debug)
        debug_output_enabled = true;

    // Remembers that safe mode came from held keys and not from the command line, because the
    // folder resolution is told the difference. The keys are not asked about when the line already
    // requests safe mode.
    bool safe_by_key = false;
    if (!line.safe_mode && px_shift_alt_held()) {
        line.safe_mode = 1;
        safe_by_key = true;
    }
    bool safe_mode = line.safe_mode != 0;
    // safe_mode goes in as the request and is read back as the settled value. Copying it into line
    // lets both the forwarding and the loader see the same answer.
    if (result<void> settled = resolve_data_directories("Corvane", safe_by_key, &safe_mode); !settled) {
        std::fprintf(stderr, "%s\n", settled.error().message.c_str());
        return {true, 1};
    }
    line.safe_mode = safe_mode ? 1 : 0;
    const data_folders& folders = data_directories();
    settle_crash_reports(folders);
    // The installer restarts the program so once the update is in place: its copy has served.
    if (has_command_line_flag("--post_update", argc, argv))
        remove_installer_copy("Corvane");

    // Runs ahead of px_init, so a start that only hands over its command line never sets up the
    // platform or a window.
    if (startup_outcome forwarded = become_single_instance(single_instance_name(), line); forwarded.finished)
        return forwarded;

    if (!px_init("Corvane", "com.corvane")) {
        std::fputs("Unable to init px\n", stderr);
        return {true, 1};
    }
    // The headless backend would run on with windows nobody can see.
    if (started_without_display()) {
        std::fputs("Unable to open the display: DISPLAY is not set\n", stderr);
        return {true, 1};
    }
    install_raster_renderer();
    // Windows asking for OpenGL paint through it; a failed OpenGL set-up leaves them raster.
    install_gl_renderer();
    // What a control+alt click logs with "log_control_tree" on.
    set_control_tree_dumper(dump_control_tree);
    if (!px_load_program_icon(path_join(folders.shipped_packages_directory, "Default/Icons/corvane-48.png")))
        log_stream() << "The program icon could not be read";

    log_startup(safe_mode);
    // The cache is opened before the loader starts. The division turns the array's size in bytes
    // into its number of entries.
    startup_cache_open(path_join(folders.cache_directory, "Default/Startup.cache"), startup_cache_exclusions,
                       sizeof startup_cache_exclusions / sizeof startup_cache_exclusions[0], false);
    if (!start_loader(folders, safe_mode, line, router))
        return {true, 1};
    initialize_global_task_scheduler();
    return {};
}

int app_main(int argc, char** argv) {
    switch (role_of(argc, argv)) {
    case program_role::credential_helper:
        return credential_main(argc, argv);
    case program_role::passphrase_prompt:
        return askpass_main(argc, argv);
    case program_role::client:
        break;
    }
    install_crash_handler("corvane");
    ignore_broken_pipe_signal();
    ignore_file_size_signal();
    // Every line from here on reaches the console panels, however late they open.
    log_message_router router(px_main_queue);
    // Static because the loader keeps a pointer to it. The router can live on the stack: once the
    // loader has started, this function is not left by returning.
    static command_line line;
    const startup_outcome outcome = start_client(argc, argv, line, &router);
    if (outcome.finished)
        return outcome.exit_code;
    px_run();
    // Ends the process with code 0 from inside this frame.
    exit_process(0);
}
