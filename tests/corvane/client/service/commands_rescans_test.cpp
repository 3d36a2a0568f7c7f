// Commands and the rescans after them: the mask each kind asks for, waiting for running commands,
// coalescing file events on the manual clock, cancelling, and failed rescans.
#include "corvane/client/support/service_rig.h"

#include <sstream>

namespace {

// Kind ranges as "a-b" or "a", comma separated, each kind mapped to mask.
void add_kinds(std::vector<uint32_t>& masks, const std::string& ranges, uint32_t mask) {
    // For "0-4,7" the first part has its dash at 1 and gives kinds 0 to 4. "7" has no dash, so
    // substr(0, npos) is the whole part and last equals first. A kind past the end of masks makes
    // at() throw instead of writing out of bounds, and a later call overwrites an earlier one.
    std::stringstream in(ranges);
    std::string part;
    while (std::getline(in, part, ',')) {
        const size_t dash = part.find('-');
        const int first = std::stoi(part.substr(0, dash));
        const int last = dash == std::string::npos ? first : std::stoi(part.substr(dash + 1));
        for (int k = first; k <= last; ++k)
            masks.at(static_cast<size_t>(k)) = mask;
    }
}

// The mask of the rescan after one finished command, over a repository opened and settled.
uint32_t mask_after(const git_command& command) {
    // Each call builds its own rig, so the command is always number 0 in the source and no mask
    // carries over from the kind before.
    service_rig rig;
    rig.open();
    // Opening runs rescans of its own, so only growth past this count shows that the command
    // caused one.
    const size_t rescans = rig.source().rescans.size();
    rig.service->apply(run_effect(command));
    rig.source().finish_command(0);
    rig.run();
    // 0 stands for no rescan at all, which keeps it apart from every mask the tables below expect.
    if (rig.source().rescans.size() == rescans)
        return 0;
    const uint32_t mask = rig.source().rescans.back().key;
    // The rescan is answered even though its mask is already known, so that the rig is not torn
    // down with one still running.
    rig.source().answer_rescan(rig.source().rescans.size() - 1, {});
    rig.run();
    return mask;
}

git_command custom_command(std::vector<std::string> arguments) {
    git_command c = command_of(git_command_kind::custom);
    c.payload = custom_payload{std::move(arguments)};
    return c;
}

git_command reset_command(git_command_kind kind, reset_mode mode) {
    git_command c = command_of(kind);
    // Any kind other than reset gets the reflog payload, so callers must pass one of the two reset
    // kinds.
    if (kind == git_command_kind::reset)
        c.payload = reset_payload{{}, mode};
    else
        c.payload = reset_to_reflog_payload{{}, 0, mode, {}, {}};
    return c;
}

TEST(repository_service_rescans, mask_after_each_command_kind) {
    // Kinds that no range names keep 0, the value for no rescan. The ranges below cover 0 to 64,
    // so a kind added after those fails here if it causes a rescan, until it is given a mask.
    std::vector<uint32_t> expected(git_command_kind_count + 1, 0);
    add_kinds(expected, "0-4,7,8,10,14-17,25-28,31,40,41,50-55,57-59,62,63", 1);
    add_kinds(expected, "5,6,9,11-13,18-24,37-39,42-45,60,61", 3);
    add_kinds(expected, "29,30", 1); // soft, the default mode
    add_kinds(expected, "32-36,48,49", 2);
    add_kinds(expected, "46,47,64", 5);
    add_kinds(expected, "56", 3);
    // Every kind is a payload type: there is no kind beyond the last to ask about.
    for (uint32_t kind = 0; kind < git_command_kind_count; ++kind) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(mask_after(command_of(static_cast<git_command_kind>(kind))), expected[kind]);
    }

    // Cases where the kind alone does not settle the mask: a custom command depends on its
    // arguments, a reset on its mode.
    struct special_case {
        const char* name;
        git_command command;
        uint32_t mask;
    };
    // Only "config" as the first argument adds 4 to a custom command's 3, giving 7; as the second
    // argument it leaves 3, and so does an empty list. A soft reset asks for 1 alone, the other
    // modes for 1 | 2 = 3.
    const special_case cases[] = {
        {"custom config", custom_command({"config", "user.name", "x"}), 7},
        {"custom other", custom_command({"status", "config"}), 3},
        {"custom empty", custom_command({}), 3},
        {"soft reset", reset_command(git_command_kind::reset, reset_mode::soft), 1},
        {"mixed reset", reset_command(git_command_kind::reset, reset_mode::mixed), 3},
        {"hard reset", reset_command(git_command_kind::reset, reset_mode::hard), 3},
        {"hard reset to a reflog entry", reset_command(git_command_kind::reset_to_reflog, reset_mode::hard),
         3},
        {"soft reset to a reflog entry", reset_command(git_command_kind::reset_to_reflog, reset_mode::soft),
         1},
    };
    for (const special_case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mask_after(c.command), c.mask);
    }
}

TEST(repository_service_rescans, two_commands_give_one_rescan_with_both_masks) {
    service_rig rig;
    rig.open();
    const size_t rescans = rig.source().rescans.size();
    rig.service->apply(run_effect(command_of(git_command_kind::commit)));            // git dir
    rig.service->apply(run_effect(command_of(git_command_kind::clean_working_dir))); // work tree
    // Only the first command is started, which is why the page hears no "started 2" below. The
    // source numbers commands from 0, while the ids the page sees count from 1.
    rig.source().start_command(0);
    rig.source().finish_command(0);
    rig.run();
    // The second command is still outstanding, so the first one's mask of 1 is held back. It joins
    // the second's 2 when that finishes, and one rescan asks for 1 | 2 = 3.
    EXPECT_EQ(rig.source().rescans.size(), rescans);
    rig.source().finish_command(1);
    rig.run();
    ASSERT_EQ(rig.source().rescans.size(), rescans + 1);
    EXPECT_EQ(rig.source().rescans.back().key, 3u);
    EXPECT_EQ(rig.page.events, (std::vector<std::string>{"started 1", "finished 1", "finished 2"}));

    // The result removes both finished commands.
    rig.source().answer_rescan(rescans, {});
    rig.run();
    EXPECT_EQ(rig.service->command_count(), 0u);
}

// An operation tells all of its output so far; the page appends, so it hears each piece once.
TEST(repository_service_rescans, command_output_reaches_the_page_once_piece_by_piece) {
    service_rig rig;
    rig.open();
    rig.service->apply(run_effect(command_of(git_command_kind::commit)));
    rig.source().start_command(0);
    rig.run();
    run_command_events& listener = *rig.source().commands.at(0)->listener;
    // The first report is 12 characters and goes out whole. The second is the same 12, so nothing
    // is new and no event follows. The third is 20 characters, of which only the last 8,
    // "refused\n", are sent.
    listener.output("error: hook\n");
    listener.output("error: hook\n");
    listener.output("error: hook\nrefused\n");
    rig.source().finish_command(0, false);
    rig.run();
    EXPECT_EQ(rig.page.events, (std::vector<std::string>{"started 1", "output 1 error: hook\n",
                                                         "output 1 refused\n", "finished 1 git failed"}));
}

TEST(repository_service_rescans, file_events_wait_for_commands_and_rescans) {
    service_rig rig;
    rig.open();
    const size_t rescans = rig.source().rescans.size();

    // During a command: only flags; the command's finish starts the rescan.
    rig.service->apply(run_effect(command_of(git_command_kind::commit)));
    rig.service->working_dir_changed("/repo", false);
    // Twice the 50 ms an event waits when nothing is running, so a timer armed by mistake would
    // have fired by now.
    rig.timers.advance(100);
    EXPECT_EQ(rig.source().rescans.size(), rescans);
    rig.source().finish_command(0);
    rig.run();
    ASSERT_EQ(rig.source().rescans.size(), rescans + 1);
    // The commit brings 1 and the event noted while it ran brings 2; a lost event would leave 1
    // here.
    EXPECT_EQ(rig.source().rescans.back().key, 3u);

    // During a rescan: the next one starts as soon as the result is applied.
    rig.service->git_dir_changed("/repo/.git", true);
    rig.timers.advance(100);
    EXPECT_EQ(rig.source().rescans.size(), rescans + 1);
    // The count taken before the first new rescan is also that rescan's index.
    rig.source().answer_rescan(rescans, {});
    rig.run();
    ASSERT_EQ(rig.source().rescans.size(), rescans + 2);
    // The true flag adds no bit for the git directory, unlike the working directory's, which adds
    // 16 in the watch path test below.
    EXPECT_EQ(rig.source().rescans.back().key, 1u);
}

TEST(repository_service_rescans, events_within_50_ms_coalesce_and_an_explicit_rescan_goes_first) {
    service_rig rig;
    rig.open();
    const size_t rescans = rig.source().rescans.size();
    rig.service->working_dir_changed("/repo", false);
    rig.timers.advance(20);
    rig.service->working_dir_changed("/repo/", false);
    rig.timers.advance(20);
    rig.service->git_dir_changed("/repo/.git", false);
    EXPECT_EQ(rig.source().rescans.size(), rescans);
    // Events came at 0, 20 and 40 ms, and the clock now stands at 49. The wait runs from the first
    // event: the rescan comes at 50, where a timer restarted by each event would hold it until 90.
    rig.timers.advance(9);
    EXPECT_EQ(rig.source().rescans.size(), rescans);
    rig.timers.advance(1);
    ASSERT_EQ(rig.source().rescans.size(), rescans + 1);
    EXPECT_EQ(rig.source().rescans.back().key, 3u);
    // Answered before the next part, because an event during a running rescan waits for its result
    // rather than for the timer.
    rig.source().answer_rescan(rescans, {});
    rig.run();

    rig.service->working_dir_changed("/repo", false);
    EXPECT_TRUE(rig.service->rescan_timer_armed());
    rig.service->apply(repository_effect{repository_rescan{}});
    EXPECT_FALSE(rig.service->rescan_timer_armed());
    ASSERT_EQ(rig.source().rescans.size(), rescans + 2);
    // The explicit rescan asks for 1 | 2 | 4, which includes the 2 of the waiting event. Its timer
    // is therefore dropped, and the 100 ms that follow bring no second rescan.
    EXPECT_EQ(rig.source().rescans.back().key, 7u);
    rig.timers.advance(100);
    EXPECT_EQ(rig.source().rescans.size(), rescans + 2);
}

TEST(repository_service_rescans, watch_paths_outside_the_lists_are_ignored) {
    service_rig rig;
    rig.open();
    rig.service->working_dir_changed("/repo/src/deep", false); // no such directory listed
    rig.service->git_dir_changed("/repo/.git/objects/ab", false);
    // Checked once after both calls: either path, if accepted, would have armed the timer.
    EXPECT_FALSE(rig.service->rescan_timer_armed());
    rig.service->working_dir_changed("/repo/src", true); // the watcher lost track
    EXPECT_TRUE(rig.service->rescan_timer_armed());
    rig.timers.advance(50);
    EXPECT_EQ(rig.source().rescans.back().key, 2u | 16u);
}

TEST(repository_service_rescans, cancel_reports_and_rescans_after_the_cancelled_run) {
    service_rig rig;
    rig.open();
    const size_t rescans = rig.source().rescans.size();
    rig.service->apply(run_effect(command_of(git_command_kind::fetch_or_pull)));
    rig.service->apply(repository_effect{repository_cancel{1}});
    // Nothing has run the queue since the cancel, so the flag, the page's event and the new rescan
    // must all come from within apply itself. The rescan does not wait for the source to report
    // the command finished.
    EXPECT_TRUE(rig.source().commands[0]->cancelled);
    EXPECT_EQ(rig.page.events, (std::vector<std::string>{"finished 1 Cancelled by user"}));
    ASSERT_EQ(rig.source().rescans.size(), rescans + 1);
    EXPECT_EQ(rig.source().rescans.back().key, 3u);

    // A second cancel, or one of an unknown id, does nothing.
    rig.service->apply(repository_effect{repository_cancel{1}});
    // Id 1 is already finished and id 9 was never given out; a second "finished 1" would raise the
    // event count to 2.
    rig.service->apply(repository_effect{repository_cancel{9}});
    EXPECT_EQ(rig.page.events.size(), 1u);
}

// A snapshot with a single working change, so that a test can tell this list from the empty one of
// a default snapshot.
ostrel::repository_snapshot snapshot_with_change(const std::string& path) {
    ostrel::repository_snapshot s;
    ostrel::working_diff_entry entry;
    entry.path = path;
    entry.old_id = numbered_id(7);
    s.working_tree.working_changes.push_back(entry);
    return s;
}

TEST(repository_service_rescans, failed_rescan_keeps_the_last_good_lists) {
    service_rig rig;
    // Subscribes directly instead of through open, so that the test itself can make the very first
    // rescan fail.
    rig.service->update(rig.subscription());
    // The first snapshot is shown even when it failed: there is nothing better.
    ASSERT_EQ(rig.page.snapshots.size(), 1u); // the new page's empty one
    rig.source().answer_rescan(0, {}, "index cut short");
    rig.run();
    ASSERT_EQ(rig.page.snapshots.size(), 2u);
    // The test never asked for rescan 1; the service starts it by itself while loading.
    rig.source().answer_rescan(1, snapshot_with_change("a.txt"));
    rig.run();
    ASSERT_EQ(rig.page.snapshots.size(), 3u);

    rig.service->apply(repository_effect{repository_rescan{}});
    rig.source().answer_rescan(2, {}, "index checksum mismatch");
    rig.run();
    // The failed answer carried an empty snapshot. Passing it on would have made this 4 and
    // emptied the list checked below; only the error reaches the page.
    EXPECT_EQ(rig.page.snapshots.size(), 3u);
    EXPECT_EQ(rig.page.events,
              (std::vector<std::string>{"error index cut short", "error index checksum mismatch"}));
    ASSERT_EQ(rig.service->snapshot().working_tree.working_changes.size(), 1u);
    EXPECT_EQ(rig.service->snapshot().working_tree.working_changes[0].path, "a.txt");
}

TEST(repository_service_rescans, command_started_during_a_rescan_keeps_its_prediction) {
    service_rig rig;
    rig.open(snapshot_with_change("a.txt"));
    rig.service->apply(repository_effect{repository_rescan{}});
    // Taken before the command is applied, while the newest rescan is still the one that knows
    // nothing of the discard.
    const size_t rescan = rig.source().rescans.size() - 1;
    git_command discard{discard_files_payload{{"a.txt"}}};
    rig.service->apply(run_effect(discard));
    // Checked without running the queue: the file has to vanish as soon as the command is applied,
    // before git has done anything.
    EXPECT_TRUE(rig.page.snapshots.back().working_tree.working_changes.empty());
    EXPECT_EQ(rig.page.snapshot_changes.back(), 1u);

    // The rescan began before the command: its lists still hold the file, the prediction hides it.
    rig.source().answer_rescan(rescan, snapshot_with_change("a.txt"));
    rig.run();
    EXPECT_TRUE(rig.page.snapshots.back().working_tree.working_changes.empty());
    EXPECT_EQ(rig.page.snapshot_changes.back(), 1u);
    EXPECT_EQ(rig.service->command_count(), 1u);

    rig.source().finish_command(0);
    rig.run();
    // Only this rescan, begun after the command finished, can remove the command and its
    // prediction. Its lists no longer hold the file, so the page goes from predicted to real
    // without the file showing again, and the number sent with the snapshot falls from 1 to 0.
    rig.source().answer_rescan(rig.source().rescans.size() - 1, {});
    rig.run();
    EXPECT_EQ(rig.service->command_count(), 0u);
    EXPECT_EQ(rig.page.snapshot_changes.back(), 0u);
}

} // namespace
