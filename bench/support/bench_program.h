// The whole program in a benchmark's process, for the benchmarks that drive its windows on the
// headless platform: the application over the shipped packages, its state in a fresh temporary
// home; and pumping the main loop until a condition holds.
#pragma once

#include "core/concurrency/timer.h"
#include "corvane/app/shell/main_application.h"
#include "corvane/app/startup/app_loader.h"
#include "corvane/app_core/command_line/command_line.h"
#include "platform/px_platform.h"
#include "ui/controls/tree/window.h"
#include "ui/window/factory/default_window_factory.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

// Pumps the main loop until `done` holds (true) or `limit_seconds` have passed (false).
inline bool pump_until(const std::function<bool()>& done, double limit_seconds) {
    const auto start = std::chrono::steady_clock::now();
    while (!done()) {
        if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > limit_seconds)
            return false;
        px_pump_message_loop(1);
    }
    return true;
}

// The program with its state in a fresh temporary home, so no session or saved page takes part.
class program {
public:
    program() {
        char folder[] = "/tmp/corvane-bench-program-XXXXXX";
        home_ = mkdtemp(folder) ? folder : "";
        // No other instance, session or user setting takes part.
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME",
                                 "XDG_STATE_HOME", "XDG_RUNTIME_DIR"})
            setenv(name, home_.c_str(), 1);
        line_.multiinstance = 1;
        setup_.config.shipped_packages_path = CORVANE_SOURCE_DIR "/res";
        setup_.config.data_path = home_ + "/data";
        setup_.config.user_packages_path = home_ + "/data/Packages";
        setup_.config.cache_path = home_ + "/cache";
        setup_.state_directory = home_ + "/state";
        setup_.line = &line_;
        loader_ = std::make_unique<app_loader>(std::move(setup_));
        loader_->set_window_factory(std::make_unique<default_window_factory>(
            &loader_->key_bindings(), &loader_->pointer_bindings(), &loader_->scroll_bar_pointer_bindings()));
        loader_->set_timers(std::make_unique<work_queue_timer_scheduler>(px_main_queue));
        const bool began = loader_->start();
        started_ = began && pump_until([&] { return loader_->application() != nullptr; }, 30);
        if (!started_)
            std::fprintf(stderr, "the program did not start (%s)\n", began ? "no application" : "refused");
    }
    ~program() {
        if (loader_ && loader_->application())
            for (window* w : std::vector<window*>(loader_->application()->windows()))
                w->close();
        for (int i = 0; i < 20; ++i)
            px_pump_message_loop(5);
        loader_.reset();
        std::error_code error;
        std::filesystem::remove_all(home_, error);
    }
    bool started() const { return started_; }
    main_application& app() { return *loader_->application(); }

private:
    std::string home_;
    command_line line_;
    app_loader_setup setup_;
    std::unique_ptr<app_loader> loader_;
    bool started_ = false;
};
