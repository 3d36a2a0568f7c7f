// A forwarded command line that opens merge tools is answered when they end: 0 once every one
// succeeded, 1 at the first failure; a merge tab ends (and closes) when it finishes.
#include "corvane/app/support/application_fixture.h"

#include "core/memory/inline_buffer.h"
#include "core/system/ipc.h"
#include "corvane/app_core/command_line/command_line.h"
#include "corvane/app_core/pipe/command_line_codec.h"
#include "corvane/app_core/pipe/instance_client.h"
#include "corvane/client/pages/page_messages.h"
#include "platform/px_ipc.h"
#include "support/loop_pump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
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
        if (client_.joinable())
            client_.join();
        px_set_application_event_handler(nullptr);
        application_test::TearDown();
        unsetenv("XDG_RUNTIME_DIR");
    }

    // Sends the command line from a thread of its own; the answer lands in code_ (-1: none).
    void send(const command_line& line) {
        const std::string payload = write_command_line(line);
        client_ = std::thread([this, payload] {
            result<ipc_connection> connected = connect_to_named(substring(name_));
            if (!connected.ok()) {
                done_ = true;
                return;
            }
            ipc_connection connection = connected.release_value();
            pollfd answer{connection.fd(), POLLIN, 0};
            if (connection.send(substring(payload)) && poll(&answer, 1, 10000) == 1) {
                inline_buffer buffer;
                const optional<binary_input_stream> reply = connection.receive(buffer);
                if (reply)
                    code_ = int(read_exit_code(substring(reply->begin, reply->end)));
            }
            done_ = true;
        });
    }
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
    std::thread client_;
    std::atomic<bool> done_{false};
    std::atomic<int> code_{-1};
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
    EXPECT_FALSE(done_) << "one merge tool is still open";
    ASSERT_EQ(merge_tabs().size(), 1u);
    finish(merge_tabs()[0], true);
    ASSERT_TRUE(test_support::pump_until([&] { return bool(done_); }));
    EXPECT_EQ(code_, 0);
}

TEST_F(merge_wait_test, the_first_failed_merge_answers_1_at_once) {
    command_line line;
    line.actions = {merge("one"), merge("two")};
    send(line);
    ASSERT_TRUE(test_support::pump_until([&] { return merge_tabs().size() == 2; }));
    const std::vector<repo_client_control*> tabs = merge_tabs();
    finish(tabs[1], false);
    ASSERT_TRUE(test_support::pump_until([&] { return bool(done_); }));
    EXPECT_EQ(code_, 1);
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
    EXPECT_FALSE(done_);
    finish(merge_tabs()[0], true);
    ASSERT_TRUE(test_support::pump_until([&] { return bool(done_); }));
    EXPECT_EQ(code_, 0);
}

} // namespace
