// The clone's worker: git's command line, environment and folder, its output and its outcome.
#include "corvane/browse/clone/clone_service.h"

#include "core/base/log.h"
#include "core/concurrency/thread.h"
#include "core/concurrency/work_queue.h"
#include "core/fs/file.h"
#include "core/fs/path.h"
#include "core/text/carriage_returns.h"
#include "corvane/operations/git/git_run.h"

#include <atomic>
#include <climits>
#include <cstring>
#include <dirent.h>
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

// What stood at the target before git ran, so a cancelled clone can take away what git made and
// nothing the user had.
enum class clone_target_state { missing, empty_folder, other };

clone_target_state target_state_of(const std::string& target) {
    struct stat info;
    if (lstat(target.c_str(), &info) != 0)
        return clone_target_state::missing;
    if (!S_ISDIR(info.st_mode))
        return clone_target_state::other;
    DIR* folder = opendir(target.c_str());
    if (!folder)
        return clone_target_state::other;
    bool empty = true;
    while (const dirent* entry = readdir(folder)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            empty = false;
            break;
        }
    }
    closedir(folder);
    return empty ? clone_target_state::empty_folder : clone_target_state::other;
}

// The highest folder on the way to the target that does not exist yet (the target itself when
// only it is missing): everything below it is the clone's own.
std::string first_missing_folder(const std::string& target) {
    std::string missing = target;
    for (std::string folder = path_directory(target).to_string();
         !folder.empty() && !is_directory(folder.c_str()); folder = path_directory(folder).to_string())
        missing = folder;
    return missing;
}

// A cancelled clone leaves no half-made repository behind: git is killed before it can clean up.
void remove_cancelled_clone(const std::string& target, clone_target_state before, const std::string& made) {
    if (before == clone_target_state::missing) {
        if (delete_directory_tree(made))
            log_stream() << "Removed the cancelled clone at " << made;
    } else if (before == clone_target_state::empty_folder) {
        delete_directory_contents(target);
    }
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

    const clone_target_state before = target_state_of(target);
    const std::string made = first_missing_folder(target);
    // git runs in the target's parent, which it cannot enter before it exists; git itself would
    // make the missing folders above the target too.
    const std::string parent = path_directory(target).to_string();
    const bool parent_ready = parent.empty() || is_directory(parent.c_str()) || create_directories(parent);
    git_run run;
    // "--" keeps a URL that starts with '-' from being read as an option.
    run.arguments = {"git", "clone", "--progress", "--", job->url, target};
    run.environment.emplace_back("GIT_TERMINAL_PROMPT", "0");
    if (!job->settings.ssh_path.empty())
        run.environment.emplace_back("GIT_SSH", job->settings.ssh_path);
    run.working_directory = parent;
    run.settings = &job->settings;
    run.cancelled = [&job] { return job->is_cancelled(); };
    run.on_output = [&job, &weak_state](const std::string& output) {
        job->main_queue->post([weak_state, on_output = job->on_output, output] {
            if (weak_state.lock() && on_output)
                on_output(output);
        });
    };

    operation_result result;
    if (!parent_ready) {
        report_failure(result, std::string(), "Unable to create the folder " + parent);
    } else {
        const git_run_result outcome = run_git(run);
        if (!outcome.failure.empty())
            report_failure(result, outcome.output, outcome.failure);
    }
    if (job->is_cancelled()) {
        result.set_error("Clone Cancelled");
        remove_cancelled_clone(target, before, made);
    }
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
    switch (effect.kind) {
    case clone_effect::begin:
        begin_clone(effect);
        return;
    case clone_effect::cancel:
        state_->cancel_requested.store(true, std::memory_order_release);
        return;
    }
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
