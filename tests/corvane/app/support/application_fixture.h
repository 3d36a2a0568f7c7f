// The application on the headless platform with the window tests' factory, real repository tabs
// over repositories git makes, and dialog boxes answered from a script.
#pragma once

#include "core/concurrency/timer.h"
#include "core/fs/default_file_system.h"
#include "corvane/app/shell/main_application.h"
#include "corvane/client/service/repository_service.h"
#include "platform/px_dialog.h"
#include "support/git_fixture.h"
#include "support/loop_pump.h"
#include "ui/window/support/window_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <vector>

// For fixtures whose tests ask for no box: one that comes anyway fails the test with its text. The
// dialog window it would otherwise open runs a nested loop that nothing ends on the headless
// platform, and the test would hang instead of saying why.
inline int unexpected_box(px_window_t*, px_dialog_box& box) {
    ADD_FAILURE() << "unexpected dialog box \"" << box.title << "\": " << box.text;
    return -1;
}

// The window tests' fixture with fontconfig pinned to the test fonts, where a box no test answers
// fails the test. A fixture that makes another window factory installs unexpected_box again.
class app_window_test : public window_test {
protected:
    void SetUp() override {
        setenv("FONTCONFIG_FILE", CORVANE_SOURCE_DIR "/tests/platform/fonts/fonts.conf", 1);
        window_test::SetUp();
        px_set_dialog_box_hook(unexpected_box);
    }
    void TearDown() override {
        px_set_dialog_box_hook(nullptr);
        window_test::TearDown();
    }
};

// Answers to the next boxes, oldest first; a box without one is closed (-1) rather than waited on.
inline std::deque<int>& scripted_box_answers() {
    static std::deque<int> answers;
    return answers;
}

inline int scripted_box(px_window_t*, px_dialog_box&) {
    std::deque<int>& answers = scripted_box_answers();
    if (answers.empty())
        return -1;
    const int answer = answers.front();
    answers.pop_front();
    return answer;
}

class application_test : public app_window_test {
protected:
    void SetUp() override {
        app_window_test::SetUp();
        px_headless_clear_dialogs();
        scripted_box_answers().clear();
        px_set_dialog_box_hook(scripted_box);
        app = make_application();
    }
    // Another application over the fixture's services, as a later start of the program makes.
    SP<main_application> make_application() {
        application_services services;
        services.factory = factory.get();
        services.file_system = &files;
        services.timers = &timers;
        services.safe_mode = safe_mode;
        services.state_directory = state_directory;
        services.settings = settings;
        services.program_directory = program_directory;
        return make_sp<main_application>(std::move(services));
    }
    void TearDown() override {
        // A read still running when its tab goes would answer into a queue nobody drains.
        test_support::pump_until([&] {
            for (window* w : app->windows()) {
                for (const SP<repo_client_control>& tab : root_of(w)->tabs()) {
                    repository_service* service = tab->service().repository_service();
                    if (service && service->rescan_running())
                        return false;
                }
            }
            return true;
        });
        for (window* w : std::vector<window*>(app->windows()))
            w->close();
        pump();
        app = nullptr;
        // Answers of reads that ran while the tabs went still wait on the main queue.
        for (int i = 0; i < 10; ++i)
            px_pump_message_loop(5);
        px_headless_clear_dialogs();
        app_window_test::TearDown();
    }

    // A repository with one commit.
    static std::unique_ptr<test_support::git_repository> make_repository() {
        auto repository = std::make_unique<test_support::git_repository>();
        repository->write("a.txt", "a\n");
        repository->commit_all("first");
        return repository;
    }
    root_control* root_of(window* w) { return main_application::root_control_of(w); }
    root_control* last_root() { return app->windows().empty() ? nullptr : root_of(app->windows().back()); }
    size_t tab_count(window* w) { return root_of(w) ? root_of(w)->tabs().size() : 0; }
    // The texts of the boxes shown since the last call.
    std::vector<std::string> boxes() {
        std::vector<std::string> texts;
        for (const px_dialog_box& box : px_headless_dialogs_shown())
            texts.push_back(box.text);
        px_headless_clear_dialogs();
        return texts;
    }
    static void answer_next_box(int button) { scripted_box_answers().push_back(button); }

    default_file_system files{px_main_queue, 1};
    work_queue_timer_scheduler timers{px_main_queue};
    bool safe_mode = false;
    // Set before SetUp: where the application writes its session files.
    std::string state_directory;
    SP<::settings> settings;
    std::string program_directory;
    SP<main_application> app;
};
