// Forwarded command lines through the instance pipe. One that opens merge tools is answered when
// they end: 0 once every one succeeded, 1 at the first failure; a merge tab ends (and closes) when
// it finishes. One that opens nothing is answered 1 at once, and its box shows after the answer.
#include "corvane/app/support/application_fixture.h"

#include "core/system/ipc.h"
#include "core/text/inline_buffer.h"
#include "corvane/app_core/command_line/command_line.h"
#include "corvane/app_core/pipe/command_line_codec.h"
#include "corvane/app_core/pipe/instance_client.h"
#include "corvane/client/messages/page_messages.h"
#include "platform/px_ipc.h"
#include "support/loop_pump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <fstream>
#include <functional>
#include <poll.h>
#include <thread>

namespace {

class merge_wait_test : public application_test {
protected:
    void SetUp() override {
        application_test::SetUp();
        setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
        px_set_application_event_handler(app.get());
        ASSERT_TRUE(px_create_single_instance_pipe(name_.c_str()));
    }
    void TearDown() override {
        if (call_.thread.joinable())
            call_.thread.join();
        px_set_application_event_handler(nullptr);
        application_test::TearDown();
        unsetenv("XDG_RUNTIME_DIR");
    }

    // A command line sent from a thread of its own, as a later start of the program sends it.
    struct forwarded_call {
        std::thread thread;
        std::atomic<bool> done{false};
        std::atomic<int> code{-1}; // -1: no answer
    };
    void forward(const command_line& line, forwarded_call& call) {
        const std::string payload = write_command_line(line);
        call.thread = std::thread([this, payload, &call] {
            result<ipc_connection> connected = connect_to_named(substring(name_));
            if (!connected.ok()) {
                call.done = true;
                return;
            }
            ipc_connection connection = connected.release_value();
            pollfd answer{connection.fd(), POLLIN, 0};
            if (connection.send(substring(payload)) && poll(&answer, 1, 10000) == 1) {
                inline_buffer buffer;
                const optional<binary_input_stream> reply = connection.receive(buffer);
                if (reply)
                    call.code = int(read_exit_code(substring(reply->begin, reply->end)));
            }
            call.done = true;
        });
    }
    void send(const command_line& line) { forward(line, call_); }

    // Real files: a merge tool that cannot read its files shows an error box, which waits for an answer.
    command_line_action merge(const std::string& name) {
        command_line_action action;
        action.kind = command_line_action_kind::mergetool;
        action.base = files_.path() + "/" + name + ".base";
        action.left = files_.path() + "/" + name + ".left";
        action.right = files_.path() + "/" + name + ".right";
        action.merged = files_.path() + "/" + name;
        for (const std::string* path : {&action.base, &action.left, &action.right})
            std::ofstream(*path) << "same\n";
        return action;
    }
    std::vector<repo_client_control*> merge_tabs() {
        std::vector<repo_client_control*> tabs;
        for (window* w : app->windows()) {
            for (const SP<repo_client_control>& tab : root_of(w)->tabs()) {
                if (tab->model().arguments().kind() == repo_client_page_kind::merge)
                    tabs.push_back(tab.get());
            }
        }
        return tabs;
    }
    static void finish(repo_client_control* tab, bool saved) {
        tab->post({merge_page_message{merge_messages::finished{saved}}});
    }

    test_support::temp_dir runtime_;
    test_support::temp_dir files_;
    std::string name_ = single_instance_name_for("/data/Corvane");
    forwarded_call call_;
};

TEST_F(merge_wait_test, the_answer_waits_until_every_merge_tool_succeeded) {
    command_line line;
    line.actions = {merge("one"), merge("two")};
    send(line);
    ASSERT_TRUE(test_support::pump_until([&] { return merge_tabs().size() == 2; }));
    // A finished merge closes its tab: keep both before the first goes.
    const std::vector<repo_client_control*> tabs = merge_tabs();
    finish(tabs[0], true);
    for (int i = 0; i < 20; ++i)
        px_pump_message_loop(5);
    EXPECT_FALSE(call_.done) << "one merge tool is still open";
    ASSERT_EQ(merge_tabs().size(), 1u);
    finish(merge_tabs()[0], true);
    ASSERT_TRUE(test_support::pump_until([&] { return bool(call_.done); }));
    EXPECT_EQ(call_.code, 0);
}

TEST_F(merge_wait_test, the_first_failed_merge_answers_1_at_once) {
    command_line line;
    line.actions = {merge("one"), merge("two")};
    send(line);
    ASSERT_TRUE(test_support::pump_until([&] { return merge_tabs().size() == 2; }));
    const std::vector<repo_client_control*> tabs = merge_tabs();
    finish(tabs[1], false);
    ASSERT_TRUE(test_support::pump_until([&] { return bool(call_.done); }));
    EXPECT_EQ(call_.code, 1);
    finish(tabs[0], true);
    for (int i = 0; i < 5; ++i)
        px_pump_message_loop(5);
}

TEST_F(merge_wait_test, the_same_merge_again_selects_its_tab_and_waits_for_it) {
    command_line line;
    line.actions = {merge("one")};
    app->handle_command_line(line);
    pump();
    ASSERT_EQ(merge_tabs().size(), 1u);
    send(line);
    for (int i = 0; i < 20; ++i)
        px_pump_message_loop(5);
    EXPECT_EQ(merge_tabs().size(), 1u) << "no second merge tool for the same four files";
    EXPECT_FALSE(call_.done);
    finish(merge_tabs()[0], true);
    ASSERT_TRUE(test_support::pump_until([&] { return bool(call_.done); }));
    EXPECT_EQ(call_.code, 0);
}

// While the user leaves a box open.
std::function<int(px_dialog_box&)>& box_left_open() {
    static std::function<int(px_dialog_box&)> hook;
    return hook;
}

int run_box_left_open(px_window_t*, px_dialog_box& box) {
    return box_left_open()(box);
}

command_line open_line(const std::string& path) {
    command_line line;
    command_line_action open;
    open.repository = path;
    line.actions.push_back(open);
    return line;
}

// The folder holds no repository: the caller hears 1 at once, the box shows after that answer,
// and callers that come while it is open are answered too, without a box opening inside it.
TEST_F(merge_wait_test, a_folder_without_a_repository_is_answered_1_at_once_and_its_box_waits_its_turn) {
    test_support::temp_dir plain;
    test_support::temp_dir other;
    std::deque<forwarded_call> later(5);
    int open_boxes = 0;
    int most_open = 0;
    box_left_open() = [&](px_dialog_box&) {
        most_open = std::max(most_open, ++open_boxes);
        // The answer went before the box: the caller has it even while this loop waits.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!call_.done && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_TRUE(call_.done) << "the box showed before the caller had its answer";
        if (open_boxes == 1 && !later.front().thread.joinable()) {
            for (size_t i = 0; i < later.size(); ++i)
                forward(open_line(i == 2 ? other.path() : plain.path()), later[i]);
            px_run_nested_loop([&] {
                return std::all_of(later.begin(), later.end(),
                                   [](const forwarded_call& c) { return bool(c.done); });
            });
        }
        --open_boxes;
        return 0;
    };
    px_set_dialog_box_hook(run_box_left_open);

    send(open_line(plain.path()));
    ASSERT_TRUE(test_support::pump_until([&] { return bool(call_.done) && later.back().done; }));
    EXPECT_EQ(call_.code, 1);
    for (forwarded_call& call : later) {
        call.thread.join();
        EXPECT_EQ(call.code, 1);
    }
    ASSERT_TRUE(test_support::pump_until([&] { return px_headless_dialogs_shown().size() == 2; }));
    pump();
    EXPECT_EQ(most_open, 1);
    EXPECT_EQ(boxes(), (std::vector<std::string>{plain.path() + " doesn't look like a git repository",
                                                 other.path() + " doesn't look like a git repository"}))
        << "one box per folder, in order";
    EXPECT_TRUE(app->windows().empty());
    px_set_dialog_box_hook(scripted_box);
}

} // namespace
