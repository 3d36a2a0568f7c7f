// The clone's worker: git's command line, environment and folder, its output and its outcome.
#include "corvane/browse/clone/clone_service.h"

#include "core/base/log.h"
#include "core/concurrency/thread.h"
#include "core/concurrency/work_queue.h"
#include "core/fs/path.h"
#include "core/text/carriage_returns.h"
#include "corvane/operations/git/git_run.h"

#include <atomic>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

// Shared by the service and its worker. The posted output and completion tasks hold it weakly,
// so a task that runs after the tab closed touches nothing.
struct clone_service::shared_state {
    std::atomic<bool> cancel_requested{false};
    std::atomic<bool> destroyed{false};
    thread_handle worker; // main queue only
};

namespace {

struct clone_job {
    git_process_settings settings;
    std::string url;
    std::string directory;
    work_queue* main_queue = nullptr;
    std::shared_ptr<clone_service::shared_state> state;
    std::function<void(const std::string&)> on_output;
    std::function<void(const operation_result&)> on_result;

    bool is_cancelled() const {
        return state->cancel_requested.load(std::memory_order_acquire) ||
               state->destroyed.load(std::memory_order_acquire);
    }
};

std::string absolute_path(const std::string& path) {
    if (!path.empty() && path[0] == '/')
        return path;
    char buffer[PATH_MAX];
    const std::string current = getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string("/");
    return path.empty() ? current : current + "/" + path;
}

bool is_existing_directory(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The closest folder above the target that exists; git creates the rest.
std::string nearest_existing_ancestor(const std::string& target) {
    std::string folder = path_directory(target).to_string();
    while (!folder.empty() && !is_existing_directory(folder))
        folder = path_directory(folder).to_string();
    return folder.empty() ? std::string("/") : folder;
}

// The output as a terminal would show it, then the reason on its own line.
void report_failure(operation_result& result, const std::string& output, const std::string& text) {
    result.set_error(apply_carriage_returns(output) + "\n" + apply_carriage_returns(text));
}

uint32_t clone_thread_main(void* parameter) {
    std::unique_ptr<clone_job> job(static_cast<clone_job*>(parameter));
    set_thread_name("clone");
    const std::weak_ptr<clone_service::shared_state> weak_state = job->state;
    std::string target = absolute_path(job->directory);
    while (target.size() > 1 && target.back() == '/')
        target.pop_back();

    git_run run;
    // "--" keeps a URL that starts with '-' from being read as an option.
    run.arguments = {"git", "clone", "--progress", "--", job->url, target};
    run.environment.emplace_back("GIT_TERMINAL_PROMPT", "0");
    if (!job->settings.ssh_path.empty())
        run.environment.emplace_back("GIT_SSH", job->settings.ssh_path);
    run.working_directory = nearest_existing_ancestor(target);
    run.settings = &job->settings;
    run.cancelled = [&job] { return job->is_cancelled(); };
    run.on_output = [&job, &weak_state](const std::string& output) {
        job->main_queue->post([weak_state, on_output = job->on_output, output] {
            if (weak_state.lock() && on_output)
                on_output(output);
        });
    };

    operation_result result;
    const git_run_result outcome = run_git(run);
    if (!outcome.failure.empty())
        report_failure(result, outcome.output, outcome.failure);
    if (job->is_cancelled())
        result.set_error("Clone Cancelled");
    if (job->state->destroyed.load(std::memory_order_acquire))
        return 0;
    job->main_queue->post([weak_state, on_result = job->on_result, result] {
        const std::shared_ptr<clone_service::shared_state> state = weak_state.lock();
        if (!state)
            return;
        join_thread(state->worker);
        state->worker = thread_handle();
        if (on_result)
            on_result(result);
    });
    return 0;
}

} // namespace

clone_service::clone_service(work_queue& main_queue, const git_process_settings* settings)
    : main_queue_(main_queue), settings_(settings), state_(std::make_shared<shared_state>()) {}

clone_service::~clone_service() {
    state_->destroyed.store(true, std::memory_order_release);
    if (state_->worker.joinable())
        join_thread(state_->worker);
}

bool clone_service::cloning() const {
    return state_->worker.joinable();
}

void clone_service::apply(const clone_effect& effect) {
    if (effect.kind == clone_effect::begin)
        begin_clone(effect);
    else if (effect.kind == clone_effect::cancel)
        state_->cancel_requested.store(true, std::memory_order_release);
}

void clone_service::begin_clone(const clone_effect& effect) {
    if (state_->worker.joinable()) {
        log_stream() << "Clone already running; ignored the request to clone "
                     << redact_url_userinfo(effect.url);
        return;
    }
    state_->cancel_requested.store(false, std::memory_order_release);
    auto job = std::make_unique<clone_job>();
    job->settings = *settings_;
    job->url = effect.url;
    job->directory = effect.directory;
    job->main_queue = &main_queue_;
    job->state = state_;
    job->on_output = effect.on_output;
    job->on_result = effect.on_result;
    auto started = create_thread(clone_thread_main, job.get());
    if (!started.ok()) {
        operation_result result;
        report_failure(result, std::string(), started.error().message);
        if (effect.on_result)
            effect.on_result(result);
        return;
    }
    job.release();
    state_->worker = started.release_value();
}
