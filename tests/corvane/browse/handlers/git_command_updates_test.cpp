// Git commands from the page: the command history ring and its row records, the status and unstage
// timers, cancelling and finishing by id, a failed commit's message coming back, and the repair of
// a repository git refuses to trust.
#include "corvane/browse/support/git_page.h"
#include "corvane/browse/support/page_fixture.h"
#include "corvane/operations/support/git_command_of_kind.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using gk = git_command_kind;

git_command command_of(gk kind) {
    return default_git_command(kind);
}

// Used both to start a commit and as the expected value when it is rerun, so the two compare equal
// only if the message survived.
git_command commit_command(const std::string& message) {
    return git_command::commit(commit_mode::plain, message, false);
}

// Plays the part of whatever runs the commands: start and finish send the reports for an id, and
// the other helpers read or trigger what the updates left in effects and posted.
struct command_page : browse_test::git_page {
    void start(uint64_t id, git_command command) {
        update(browse_messages::command_started{id, std::move(command)});
    }
    // The error text is used only for a failure; a success ignores it, so the status cases can
    // pass the same text to both.
    void finish(uint64_t id, bool success, std::string error = {}) {
        operation_result result;
        if (!success)
            result.set_error(std::move(error));
        update(browse_messages::command_finished{id, result});
    }
    // Fires every timer the updates armed so far, oldest first, as the clock reaching them would.
    std::vector<timeout_effect> take_timers() {
        std::vector<timeout_effect> timers;
        for (app_effect& e : effects)
            if (auto* t = std::get_if<timeout_effect>(&e.payload))
                timers.push_back(std::move(*t));
        // Every other effect goes too, so dialogs and runs must be read before the timers are
        // taken.
        effects.clear();
        return timers;
    }
    // Runs the callback, then handles posted messages until none are left, including those posted
    // along the way. Each one is taken out of the queue before it is handled, because handling it
    // may add to that queue.
    void fire(timeout_effect& timer) {
        timer.callback();
        while (!posted.empty()) {
            browse_page_message next = std::move(posted.front());
            posted.erase(posted.begin());
            update(std::move(next));
        }
    }
    // Returns the first confirmation, or null without one. The pointer leads into effects and is
    // good only until that list changes.
    const dialog_confirm* confirmation() const {
        for (const app_effect& e : effects)
            if (auto* d = std::get_if<dialog_effect>(&e.payload))
                if (auto* c = std::get_if<dialog_confirm>(&d->payload))
                    return c;
        return nullptr;
    }
    // Presses the confirmation's button and handles what it posts, with the effects cleared first.
    void press_confirm() {
        const dialog_confirm* confirm = confirmation();
        // A failed assertion here leaves only this helper and the calling test goes on, so the
        // tests check the confirmation themselves first.
        ASSERT_NE(confirm, nullptr);
        // Must run before effects is cleared, since the dialog being pressed lives in that list.
        confirm->on_confirm();
        effects.clear();
        std::vector<browse_page_message> pressed = std::move(posted);
        posted.clear();
        for (browse_page_message& m : pressed)
            update(std::move(m));
    }
    // Copies the commands in the order they were asked for, so the result outlives a later
    // clearing of effects.
    std::vector<git_command> runs() const {
        std::vector<git_command> out;
        for (const app_effect& e : effects)
            if (auto* r = std::get_if<repository_effect>(&e.payload))
                if (auto* run = std::get_if<repository_run>(&r->payload))
                    out.push_back(run->command);
        return out;
    }
};

TEST(git_command_updates, a_full_history_drops_the_oldest_and_records_both_row_changes) {
    command_page p;
    for (uint64_t id = 1; id <= 500; ++id)
        p.start(id, command_of(gk::stage_all));
    ASSERT_EQ(p.page.command_history.size(), 500u);
    p.changes.clear();

    // One more than the ring holds: id 1 leaves, so index 0 is now id 2.
    p.start(501, command_of(gk::push));
    ASSERT_EQ(p.page.command_history.size(), 500u);
    EXPECT_EQ(p.page.command_history[0].id, 2u);
    EXPECT_EQ(p.page.command_history.newest().id, 501u);
    EXPECT_EQ(p.page.command_history.newest().command.kind(), gk::push);
    // The removal is recorded first and the insertion counts from the shortened list: after one
    // row leaves the front, 499 remain and the new row goes in at index 499.
    EXPECT_EQ(p.changes.list(change_list::command_history),
              (std::vector<list_change>{{0, 1, 0, row_animation::none}, {499, 0, 1, row_animation::none}}));
    EXPECT_EQ(p.page.command_history_row, 0);

    // Far past one turn of the ring the entries stay in order.
    for (uint64_t id = 502; id <= 1700; ++id)
        p.start(id, command_of(gk::stage_all));
    // The last 500 ids are 1201 to 1700, since 1700 - 499 = 1201.
    EXPECT_EQ(p.page.command_history[0].id, 1201u);
    EXPECT_EQ(p.page.command_history[499].id, 1700u);
}

TEST(git_command_updates, output_and_outcome_go_to_the_command_with_that_id) {
    command_page p;
    p.start(7, command_of(gk::fetch_or_pull));
    p.start(8, command_of(gk::push)); // queued behind 7 in the history
    for (const char* chunk : {"one ", "two ", "three"})
        p.update(browse_messages::command_output{7, chunk});
    EXPECT_EQ(p.page.command_history[0].output, "one two three");

    // Cancelling the queued command marks it, not the newer or older one.
    p.update(browse_messages::cancel_git_command{8});
    ASSERT_EQ(p.effects.size(), 1u);
    EXPECT_EQ(
        std::get<repository_cancel>(std::get<repository_effect>(p.effects[0].payload).payload).command_id,
        8u);
    // No cancel was asked for command 7, so the cancelled state is taken from the error text of
    // the report.
    p.finish(7, false, "Cancelled by user");
    EXPECT_EQ(p.page.command_history[0].status, command_status::cancelled);
    EXPECT_EQ(p.page.command_history[0].error, "Cancelled by user");
    EXPECT_EQ(p.page.command_history[1].status, command_status::running);

    // An id no entry has changes nothing; a second report for a finished command neither.
    p.finish(99, true);
    p.finish(7, true);
    EXPECT_EQ(p.page.command_history[0].status, command_status::cancelled);
    // Asking to cancel 8 only sent the request on; its entry kept running, and the outcome is what
    // the report says, here a success.
    p.finish(8, true);
    EXPECT_EQ(p.page.command_history[1].status, command_status::succeeded);
}

TEST(git_command_updates, the_status_shows_for_its_own_fifteen_seconds) {
    struct status_case {
        bool success;
        bool always_show;
        page_overlay overlay;
        gk kind;
        bool shown;
    };
    const status_case cases[] = {
        {false, false, page_overlay::none, gk::push, true},
        {false, false, page_overlay::command_history, gk::push, false},
        {true, false, page_overlay::none, gk::push, false},
        {true, true, page_overlay::none, gk::push, true},
        {true, true, page_overlay::command_history, gk::push, false},
        {true, false, page_overlay::none, gk::cherry_pick_hunk, true},
        {true, false, page_overlay::command_history, gk::revert_hunk, true},
    };
    // A failure shows the status unless the history overlay is open, and a success needs
    // always_show_command_status as well. The two hunk commands are the exception: they show it
    // even on success and even over the history.
    for (const status_case& c : cases) {
        command_page p;
        p.page.always_show_command_status = c.always_show;
        p.page.overlay = c.overlay;
        p.start(1, command_of(c.kind));
        p.finish(1, c.success, "failed");
        EXPECT_EQ(p.page.command_status_visible, c.shown) << static_cast<int>(c.kind);
        // A timer is armed exactly when the status is shown, so a hidden status leaves nothing to
        // fire later.
        EXPECT_EQ(p.take_timers().size(), c.shown ? 1u : 0u);
    }

    // Two commands 5 s apart: the first one's timer finds the second newest and leaves the status.
    command_page p;
    p.start(1, command_of(gk::push));
    p.finish(1, false, "first");
    // Taken before the second command starts, so that each timer can be fired on its own.
    std::vector<timeout_effect> first = p.take_timers();
    p.start(2, command_of(gk::push));
    p.finish(2, false, "second");
    std::vector<timeout_effect> second = p.take_timers();
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(first[0].delay_ms, 15000);
    p.fire(first[0]);
    EXPECT_TRUE(p.page.command_status_visible);
    p.fire(second[0]);
    EXPECT_FALSE(p.page.command_status_visible);

    // The history overlay hides the status; the plain message hides it at once.
    p.page.command_status_visible = true;
    p.update(browse_messages::show_git_command_history{});
    EXPECT_EQ(p.page.overlay, page_overlay::command_history);
    EXPECT_FALSE(p.page.command_status_visible);
    p.page.command_status_visible = true;
    p.update(browse_messages::hide_command_status{});
    EXPECT_FALSE(p.page.command_status_visible);
}

TEST(git_command_updates, the_commit_sections_stay_frozen_until_ten_seconds_after_the_last_unstage) {
    command_page p;
    // The same payload means two things: a hunk whose new side is the working directory is being
    // staged, any other new side is taken as coming out of the index.
    stage_hunk_payload from_work_tree, from_index;
    from_work_tree.key.new_id = working_directory_id();
    from_index.key.new_id = browse_test::id_of(4);

    // Staging does not touch the freeze, so no timer is armed.
    p.start(1, {from_work_tree});
    EXPECT_TRUE(p.take_timers().empty());

    p.page.resize_commit_sections = false;
    std::vector<timeout_effect> timers;
    for (uint64_t id = 2; id <= 4; ++id) {
        // Mixes both ways to unstage, whole files for 2 and 4 and a hunk for 3, and each arms its
        // own timer.
        p.start(id, id == 3 ? git_command{from_index} : command_of(gk::unstage_files));
        for (timeout_effect& t : p.take_timers())
            timers.push_back(std::move(t));
    }
    ASSERT_EQ(timers.size(), 3u);
    EXPECT_EQ(timers[0].delay_ms, 10000);
    // The first two timers fire while a later unstage is still the last one, so they change
    // nothing; only the third ends the freeze.
    p.fire(timers[0]);
    p.fire(timers[1]);
    EXPECT_FALSE(p.page.resize_commit_sections);
    p.fire(timers[2]);
    EXPECT_TRUE(p.page.resize_commit_sections);
}

TEST(git_command_updates, run_confirm_and_rescan_become_repository_effects) {
    command_page p;
    p.page.working_dir = "/srv/repo";
    p.update(browse_messages::run_git_command{command_of(gk::stage_all)});
    // Running a command asks for two things in order: the run itself, then a control effect on the
    // commit message container.
    ASSERT_EQ(p.effects.size(), 2u);
    const auto& run = std::get<repository_run>(std::get<repository_effect>(p.effects[0].payload).payload);
    EXPECT_EQ(run.text, "/srv/repo");
    EXPECT_EQ(run.command.kind(), gk::stage_all);
    EXPECT_EQ(std::get<control_effect>(p.effects[1].payload).target, page_control::commit_message_container);

    p.effects.clear();
    p.update(browse_messages::confirm_git_command{"Sure?", "Title", "Go", command_of(gk::discard_all)});
    const dialog_confirm* confirm = p.confirmation();
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->button_caption, "Go");
    // The command waits behind the dialog and becomes a run only once the button is pressed.
    EXPECT_TRUE(p.runs().empty());
    p.press_confirm();
    ASSERT_EQ(p.runs().size(), 1u);
    EXPECT_EQ(p.runs()[0].kind(), gk::discard_all);

    p.effects.clear();
    p.update(browse_messages::rescan{});
    EXPECT_EQ(std::get<repository_effect>(p.effects[0].payload).kind(), repository_effect_kind::rescan);
}

TEST(git_command_updates, a_failed_commit_gives_the_message_back_unless_a_new_one_was_typed) {
    // An empty box and one holding just the template both count as nothing typed, so the lost
    // message replaces them; other text is left alone.
    for (const char* box : {"", "TEMPLATE", "typed meanwhile"}) {
        command_page p;
        p.page.commit_template = "TEMPLATE";
        p.page.message_before_commit = "lost message";
        p.page.commit_message = box;
        p.start(1, commit_command("lost message"));
        p.finish(1, false, "hook refused");
        EXPECT_EQ(p.page.commit_message, std::string(box) == "typed meanwhile" ? box : "lost message") << box;
    }
}

// The repair trusts the directory and reruns exactly the command git refused, whichever commands
// ran in between; a trust with no refused command behind it reruns nothing.
TEST(git_command_updates, the_unsafe_repository_repair_reruns_exactly_the_refused_command) {
    // Covers the two wordings git uses. In the first the refusal is on the second line, so looking
    // only at the start of the output would miss it.
    for (const char* said : {"error: x\nfatal: unsafe repository ('/srv/repo' is owned by someone else)",
                             "fatal: detected dubious ownership in repository at '/srv/repo'"}) {
        command_page p;
        p.page.working_dir = "/srv/repo";
        // An earlier command that succeeded. Picking the wrong entry to rerun would repeat this
        // discard instead of the commit.
        p.start(1, command_of(gk::discard_all));
        p.finish(1, true);
        p.start(2, commit_command("refused"));
        // The refusal is found in the output; the error given to finish says only that git failed.
        p.update(browse_messages::command_output{2, said});
        p.finish(2, false, "git failed");
        // The dialog takes the place of the usual failure status.
        EXPECT_FALSE(p.page.command_status_visible);
        const dialog_confirm* confirm = p.confirmation();
        ASSERT_NE(confirm, nullptr) << said;
        EXPECT_EQ(confirm->title, "Unsafe Repository");
        EXPECT_NE(confirm->message.find("\"/srv/repo\""), std::string::npos);

        p.press_confirm();
        ASSERT_EQ(p.runs().size(), 1u);
        const git_command trust = p.runs()[0];
        EXPECT_EQ(trust.kind(), gk::add_safe_directory);
        EXPECT_EQ(trust.get<safe_directory_payload>().path, "/srv/repo");

        // Something else finishes first; then the trust, and only the refused commit runs again.
        p.start(3, command_of(gk::stage_all));
        p.finish(3, true);
        p.start(4, trust);
        // Drops the effects so far, so that the run counted below can only come from the trust
        // having finished.
        p.effects.clear();
        p.finish(4, true);
        ASSERT_EQ(p.runs().size(), 1u);
        EXPECT_EQ(p.runs()[0], commit_command("refused"));
    }

    command_page p;
    p.start(1, command_of(gk::stage_all));
    p.finish(1, true);
    // The null second field is a trust without a refused command; the stage_all that ran before it
    // must not be picked up in its place.
    p.start(2, {safe_directory_payload{"/srv/repo", nullptr}});
    p.finish(2, true);
    EXPECT_TRUE(p.runs().empty());
}

} // namespace
