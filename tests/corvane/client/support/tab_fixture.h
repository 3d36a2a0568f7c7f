// A tab on the counter page with recording fakes behind every effect: one log in emission order,
// a manual clock driving both the main queue and the timers, and scripted dialog boxes.
#pragma once

#include "corvane/client/loop/repo_client_control.h"
#include "corvane/client/support/counter_page.h"
#include "corvane/client/support/event_log.h"
#include "corvane/client/support/recording_application.h"
#include "corvane/client/support/recording_repository_service.h"
#include "ui/builders/support/manual_timers.h"

#include <gtest/gtest.h>

// Builds the tab at construction; the tab goes first at destruction.
class tab_harness {
public:
    tab_harness();
    // A tab whose repository model is the given one instead of the recording stand-in.
    explicit tab_harness(std::function<std::unique_ptr<repository_service>(tab_harness&)> make_service);
    ~tab_harness();
    tab_harness(const tab_harness&) = delete;
    tab_harness& operator=(const tab_harness&) = delete;

    // Answers for the next dialog boxes, oldest first: the pressed button, -1 for the close box.
    static void queue_box_answer(int button);
    // Runs what the main queue and the timers hold now.
    void run_queue() { timers.runner.run_until_idle(); }
    // The window's state pass.
    void update() { tab->update_state(); }
    void post(std::string text) { posts.welcome(text_message(std::move(text))); }
    control* focused_leaf() const;

    event_log log;
    manual_timers timers;
    recording_application app{log};
    recording_repository_service* repository = nullptr; // null with a given model
    repository_service* model = nullptr;
    counter_page* page = nullptr;
    dialog_windows dialog_hooks;
    // Pages the tab made for repository paths, and the paths.
    std::vector<counter_page*> browse_pages;
    std::vector<std::string> browse_paths;
    bool safe_mode = false;
    SP<repo_client_control> tab;
    page_posts posts;
};

class tab_fixture : public ::testing::Test, public tab_harness {};
