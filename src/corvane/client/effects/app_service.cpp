// The three ways an effect runs: at once, on the main work queue, or deferred through a 0 ms
// timeout. Both later ways hold the service's alive flag, so nothing runs for a closed tab.
#include "corvane/client/effects/app_service.h"

#include "core/base/log.h"
#include "core/concurrency/timer.h"
#include "core/concurrency/work_queue.h"
#include "corvane/client/service/repository_service.h"
#include "corvane/client/shell/application.h"
#include "platform/px_window.h"
#include "ui/controls/theme/theme.h"

#include <variant>

// The setup is taken by value so that its services, dialog hooks and closed callback can be moved
// out; the plain pointers are only borrowed. The dialog service and the theme are not in the list,
// so both start empty until set_window and set_theme are called.
app_service::app_service(app_service_setup setup)
    : application_(setup.application), repository_service_(std::move(setup.repository_service)),
      clone_service_(std::move(setup.clone_service)), control_effects_(setup.page_controls),
      window_factory_(setup.window_factory), text_control_environment_(setup.text_control_environment),
      timer_scheduler_(setup.timer_scheduler), main_queue_(setup.main_queue),
      dialog_windows_(std::move(setup.dialog_windows)), closed_(std::move(setup.closed)), alive_(this) {}

// The order matters: with the flag cleared first, work already queued finds it down and skips its
// body while the services are being torn down. The explicit resets destroy both services inside
// this body; left to the member destructors, they would go only after closed_ had been called.
app_service::~app_service() {
    alive_.clear();
    theme_ = nullptr;
    clone_service_.reset();
    repository_service_.reset();
    if (closed_)
        closed_();
}

// The flag is tested when the work runs, not when it is posted, so a tab closed in between still
// cancels it. Without a queue f is destroyed unrun, and a continuation inside it is never called.
void app_service::post_to_main_queue(std::function<void()> f) {
    if (!main_queue_) {
        log_stream(__builtin_FUNCTION(), __FILE__, __LINE__) << "no main queue: effect dropped";
        return;
    }
    main_queue_->post([alive = alive_, f = std::move(f)] {
        if (alive)
            f();
    });
}

// The bare this is used only after schedule_timeout's wrapper has found the flag set, so f gets a
// service that still exists. With no timer scheduler, f is dropped there with a log line.
void app_service::defer(std::function<void(app_service&)> f) {
    schedule_timeout([this, f = std::move(f)] { f(*this); }, 0);
}

void app_service::schedule_timeout(std::function<void()> callback, int32_t delay_ms) {
    if (!timer_scheduler_) {
        log_stream(__builtin_FUNCTION(), __FILE__, __LINE__) << "no timer scheduler: timeout dropped";
        return;
    }
    timer_scheduler_->set_timeout(
        [alive = alive_, callback = std::move(callback)] {
            if (alive)
                callback();
        },
        delay_ms);
}

// The two pointers are replaced together, so they describe the same window. A dialog effect
// already waiting on the main queue reads native_window when it runs, and so opens over the window
// set last.
void app_service::set_window(::window* w, px_window_t* native) {
    dialog_service_.window = w;
    dialog_service_.native_window = native;
}

// The service shares ownership of the theme through theme_; passing null releases it.
void app_service::set_theme(::theme* t) {
    theme_ = t;
}

namespace {

// One callable per alternative, so visiting a payload without its case does not compile.
template <class... cases>
struct effect_cases : cases... {
    using cases::operator()...;
};

} // namespace

// Each case receives its payload by reference and may move out of it, so the effect is spent once
// this returns. Control, repository and clone effects are applied before the call returns; the
// other cases hand their work to the queue or the timer.
void app_service::apply(control& tab, app_effect&& effect) {
    std::visit(effect_cases{
                   [this](dialog_effect& dialog) {
                       // The dialog is moved into the closure because the effect is gone by the
                       // time the queue runs it. The closure is mutable so that it can move the
                       // dialog on to the dialog service.
                       post_to_main_queue([this, dialog = std::move(dialog)]() mutable {
                           dialog_service_.apply(std::move(dialog));
                       });
                   },
                   [this](repository_effect& repository) {
                       // A tab without a repository service drops the effect silently; the clone
                       // case below does the same.
                       if (repository_service_)
                           repository_service_->apply(std::move(repository));
                   },
                   [this](clone_effect& clone) {
                       if (clone_service_)
                           clone_service_->apply(clone);
                   },
                   [this](prompt_open_repository_effect&) {
                       // The application pointer is read from the service passed in when the
                       // timeout fires, and a null one makes the action do nothing.
                       defer([](app_service& s) {
                           if (s.application_)
                               s.application_->prompt_open_repository();
                       });
                   },
                   [this](quick_open_repository_effect& quick) {
                       defer([flag = quick.flag](app_service& s) {
                           if (s.application_)
                               s.application_->quick_open_repository(flag);
                       });
                   },
                   [this](clone_completed_effect& completed) {
                       // The whole effect is moved into the closure, which keeps its page and path
                       // alive until the deferred call reads them.
                       defer([done = std::move(completed)](app_service& s) {
                           if (s.application_)
                               s.application_->clone_completed(done.page, done.path);
                       });
                   },
                   [this](open_repository_at_effect& open) {
                       defer([path = std::move(open.path)](app_service& s) {
                           if (s.application_)
                               s.application_->open_repository_at(path, true);
                       });
                   },
                   [this](prompt_new_repository_effect&) {
                       defer([](app_service& s) {
                           if (s.application_)
                               s.application_->prompt_new_repository();
                       });
                   },
                   [this](timeout_effect& timeout) {
                       // No check is needed here, since schedule_timeout wraps the callback in the
                       // alive test itself.
                       schedule_timeout(std::move(timeout.callback), timeout.delay_ms);
                   },
                   [this, &tab](control_effect& control) { control_effects_.apply(tab, std::move(control)); },
                   [this](git_user_dialog_effect& d) {
                       // Called directly, without defer, because the method posts its own work to
                       // the main queue.
                       open_git_user_dialog(std::move(d.on_done), d.name, d.email, d.global, d.before_commit);
                   },
                   [this](gitflow_dialog_effect& d) {
                       open_gitflow_config_dialog(std::move(d.on_done), d.page, d.config, d.initialise);
                   },
                   [this](close_window_effect&) {
                       // Read the window when the work runs: the tab may have moved meanwhile.
                       defer([](app_service& s) { px_close_window(s.dialog_service_.native_window); });
                   },
               },
               effect.payload);
}

namespace {

// Opens the window through its hook when the work runs; an unset hook opens nothing.
template <class Request>
std::function<void()> open_through(const std::function<void(Request)>& hook, Request request, SP<theme> theme,
                                   const char* what) {
    // The hook is captured by reference, so it must outlive the closure's run: it is a member of
    // the service, and post_to_main_queue runs the closure only while the service lives. The theme
    // is captured as an owning pointer because the request carries just a raw one, which would
    // dangle if set_theme replaced the theme before the run.
    return [&hook, request = std::move(request), theme = std::move(theme), what]() mutable {
        if (!hook) {
            log_stream(__builtin_FUNCTION(), __FILE__, __LINE__) << "no " << what << " to open";
            return;
        }
        // The request is moved out, so the closure is good for one run.
        hook(std::move(request));
    };
}

} // namespace

// The values follow the field order of dialog_window_owner: environment, parent, factory, theme.
// They are those of the moment of the call.
dialog_window_owner app_service::dialog_owner() const {
    return {text_control_environment_, dialog_service_.window, window_factory_, theme_.get()};
}

void app_service::open_git_user_dialog(std::function<void(std::string, std::string, bool)> on_done,
                                       const std::string& name, const std::string& email, bool global,
                                       bool before_commit) {
    if (!dialog_service_.native_window)
        return;
    // The base part comes first in the braces, then the request's own fields in order. Name and
    // email are copied, as the caller's strings need not last until the queue runs.
    git_user_dialog_request request{dialog_owner(), name, email, global, before_commit, std::move(on_done)};
    post_to_main_queue(
        open_through(dialog_windows_.show_git_user_window, std::move(request), theme_, "Git user dialog"));
}

void app_service::open_gitflow_config_dialog(std::function<void(gitflow::config)> on_done,
                                             std::optional<gitflow_dialog_reads> page,
                                             const gitflow::config& config, bool initialise) {
    if (!dialog_service_.native_window)
        return;
    // The config is copied while the page reads and the continuation are moved in, so the request
    // depends on nothing the caller keeps.
    gitflow_dialog_request request{dialog_owner(), std::move(page), config, initialise, std::move(on_done)};
    post_to_main_queue(open_through(dialog_windows_.show_gitflow_config_window, std::move(request), theme_,
                                    "Git Flow dialog"));
}
