// Carries out one tab's effects: some at once inside the loop, dialogs on the main work queue, and
// application-level actions deferred through the timer scheduler. Work that runs later holds the
// service's alive flag and does nothing once the tab is gone.
#pragma once

#include "core/memory/ref_counted.h"
#include "core/memory/weak_receiver.h"
#include "corvane/browse/effects/app_effect.h"
#include "corvane/client/effects/control_effects.h"
#include "corvane/client/effects/dialog_windows.h"

#include <cstdint>
#include <functional>
#include <memory>

class application;
class control;
class repository_service;
class text_control_environment;
class theme;
class timer_scheduler;
class window;
class window_factory;
class work_queue;
struct px_window_t;

// Shows dialogs owned by the tab's window (both null while the tab is in no window).
struct dialog_service {
    ::window* window = nullptr;
    px_window_t* native_window = nullptr;

    // Runs the dialog now, modally; its continuation runs at most once.
    void apply(dialog_effect&& effect);
};

struct app_service_setup {
    ::application* application = nullptr;
    std::unique_ptr<::repository_service> repository_service;
    std::unique_ptr<::clone_service> clone_service;
    ::window_factory* window_factory = nullptr;
    ::text_control_environment* text_control_environment = nullptr;
    ::timer_scheduler* timer_scheduler = nullptr;
    // The main thread's work queue: dialogs run from it, after the pass.
    work_queue* main_queue = nullptr;
    ::dialog_windows dialog_windows;
    // Which control stands for each target of the page's control effects; the application installs
    // the page render's.
    page_control_map page_controls = nullptr;
    // Called once as the service is destroyed, after its repository and clone services have joined
    // their threads: what it posts to the main queue runs after everything those threads delivered,
    // which is when the tab's last work has ended.
    std::function<void()> closed;
};

class app_service {
public:
    explicit app_service(app_service_setup setup);
    // Clears the alive flag first: pending timeouts, dialogs and deferred work become no-ops. Calls
    // the setup's closed last.
    ~app_service();
    app_service(const app_service&) = delete;
    app_service& operator=(const app_service&) = delete;

    // Executes one effect; control effects search from tab.
    void apply(control& tab, app_effect&& effect);
    // The callback runs after delay_ms unless the tab has gone.
    // std::functions: one call, once, whose lambda posts to the tab.
    void schedule_timeout(std::function<void()> callback, int32_t delay_ms);
    // Both open nothing while the tab has no native window.
    void open_git_user_dialog(std::function<void(std::string, std::string, bool)> on_done,
                              const std::string& name, const std::string& email, bool global,
                              bool before_commit);
    void open_gitflow_config_dialog(std::function<void(gitflow::config)> on_done,
                                    std::optional<gitflow_dialog_reads> page, const gitflow::config& config,
                                    bool initialise);

    // The tab's window and its native window; both null when detached.
    void set_window(::window* w, px_window_t* native);
    void set_theme(::theme* t);

    ::repository_service* repository_service() const { return repository_service_.get(); }
    ::clone_service* clone_service() const { return clone_service_.get(); }
    ::application* application() const { return application_; }
    ::control_effects& control_effects() { return control_effects_; }
    const ::dialog_service& dialog_service() const { return dialog_service_; }
    ::theme* theme() const { return theme_.get(); }

private:
    // Posts f to run on the main queue while the service lives.
    void post_to_main_queue(std::function<void()> f);
    dialog_window_owner dialog_owner() const;
    // Runs f through a 0 ms timeout while the service lives.
    void defer(std::function<void(app_service&)> f);

    ::application* application_;
    std::unique_ptr<::repository_service> repository_service_;
    std::unique_ptr<::clone_service> clone_service_;
    ::dialog_service dialog_service_;
    ::control_effects control_effects_;
    ::window_factory* window_factory_;
    ::text_control_environment* text_control_environment_;
    ::timer_scheduler* timer_scheduler_;
    work_queue* main_queue_;
    ::dialog_windows dialog_windows_;
    SP<::theme> theme_;
    std::function<void()> closed_;
    // Shared with every piece of work the service posts.
    weak_receiver<app_service> alive_;
};
