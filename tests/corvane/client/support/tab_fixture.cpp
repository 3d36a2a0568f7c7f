/*
 * Builds a tab whose repository service, page, timers and dialogs are test doubles, so that what
 * it does can be read from one log. The constructor installs the dialog hook, keeps raw pointers
 * to objects whose ownership it passes on, then creates the tab and its posts. The hook is a plain
 * function without a context, so the log pointer and the queued answers are file-wide state that
 * fits one live harness at a time.
 */
#include "corvane/client/support/tab_fixture.h"

#include "corvane/client/support/effect_makers.h"

#include "platform/px_dialog.h"

#include <deque>

namespace {

event_log* box_log = nullptr;
std::deque<int> box_answers;

int scripted_box(px_window_t*, px_dialog_box& box) {
    if (box_log)
        box_log->push_back("dialog " + box.title);
    if (box_answers.empty())
        return -1;
    const int answer = box_answers.front();
    box_answers.pop_front();
    return answer;
}

} // namespace

tab_harness::tab_harness() : tab_harness(nullptr) {}

tab_harness::tab_harness(std::function<std::unique_ptr<repository_service>(tab_harness&)> make_service) {
    box_log = &log;
    // Answers left by an earlier harness would reach this one's boxes, so answers must be queued
    // after construction.
    box_answers.clear();
    px_set_dialog_box_hook(scripted_box);
    dialog_hooks.show_git_user_window = [this](git_user_dialog_request r) {
        log.push_back("git user dialog " + r.name + " " + r.email);
    };
    dialog_hooks.show_gitflow_config_window = [this](gitflow_dialog_request r) {
        log.push_back("gitflow dialog " + r.config.develop_branch);
    };

    std::unique_ptr<repository_service> service;
    if (make_service) {
        service = make_service(*this);
    } else {
        auto recording = std::make_unique<recording_repository_service>(log);
        // The raw pointer is taken before the move, which leaves the local unique_ptr empty.
        repository = recording.get();
        service = std::move(recording);
    }
    model = service.get();
    auto counter = std::make_unique<counter_page>();
    page = counter.get();

    repo_client_context context;
    context.timers = &timers.timers;
    context.packages_path = "/opt/packages";
    context.safe_mode = &safe_mode;
    context.make_browse_page = [this](const std::string& path) -> std::unique_ptr<tab_page> {
        auto made = std::make_unique<counter_page>();
        made->kind = repo_client_message_kind::browse;
        made->initial_state = [](const page_posts& p) { p.browse(browse_messages::show_error{}); };
        browse_pages.push_back(made.get());
        browse_paths.push_back(path);
        return made;
    };
    app_service_setup setup;
    setup.application = &app;
    setup.repository_service = std::move(service);
    setup.timer_scheduler = &timers.timers;
    setup.main_queue = &timers.queue;
    setup.dialog_windows = dialog_hooks;
    setup.page_controls = test_page_controls;
    tab = new repo_client_control(std::move(context), std::move(setup), std::move(counter), nullptr);
    posts = tab->make_posts();
}

tab_harness::~tab_harness() {
    // The tab goes while the dialog hook and the log are still in place for anything it does on
    // the way out.
    tab = nullptr;
    px_set_dialog_box_hook(nullptr);
    box_log = nullptr;
}

void tab_harness::queue_box_answer(int button) {
    box_answers.push_back(button);
}

control* tab_harness::focused_leaf() const {
    control* c = tab.get();
    // Ends on the tab itself when nothing inside it has focus.
    while (c->focused_child())
        c = c->focused_child();
    return c;
}
