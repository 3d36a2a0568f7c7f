// The five hunk commands: what each passes to the page's callbacks, with and without selected
// lines, and when the whole-hunk follow-up runs.
#include "corvane/diff/hunk/hunk_actions_handler.h"

#include "core/json/json_value.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Every callback writes "<name> <lines> <argument>" into the log.
struct recorded_handler {
    // The callbacks set below capture this object's address, so it must stay in place and outlive
    // any command that is run. The handler is shared because the commands made from it can hold on
    // to it as well.
    std::shared_ptr<hunk_actions_handler> handler = std::make_shared<hunk_actions_handler>();
    std::vector<std::string> log;

    explicit recorded_handler(bool with_history = true) {
        // Each range is written as first side, slash, second side, semicolon: {10, 14, 10, 15}
        // becomes "10-14/10-15;". Several ranges would follow one another without a space, and an
        // empty list gives an empty string.
        auto lines = [](const line_bounds_list& l) {
            std::string out;
            for (const diff_line_bounds& b : l)
                out += std::to_string(b.first_begin) + "-" + std::to_string(b.first_end) + "/" +
                       std::to_string(b.second_begin) + "-" + std::to_string(b.second_end) + ";";
            return out;
        };
        // The enum arguments are logged as plain integers, so renumbering the enum values changes
        // the expected strings below.
        handler->stage = [this, lines](const line_bounds_list& l, resize_delay_action a) {
            log.push_back("stage " + lines(l) + " " + std::to_string(int(a)));
        };
        handler->discard = [this, lines](const line_bounds_list& l, prompt_message_type p) {
            log.push_back("discard " + lines(l) + " " + std::to_string(int(p)));
        };
        handler->revert = [this, lines](const line_bounds_list& l) { log.push_back("revert " + lines(l)); };
        handler->cherry_pick = [this, lines](const line_bounds_list& l) {
            log.push_back("cherry " + lines(l));
        };
        // Otherwise the callback stays empty, which is the state the test without history needs.
        if (with_history)
            handler->history = [this, lines](const line_bounds_list& l) {
                log.push_back("history " + lines(l));
            };
        // The whole hunk is lines 10-14 of both sides; a selection names its first range.
        handler->selection = [](const index_set& s) {
            // The second side ends at 15 and the first at 14, so a command that swapped the sides
            // would show up in the log.
            if (s.empty())
                return line_bounds_list{{10, 14, 10, 15}};
            // The early return above guarantees at least one range here, which front() requires.
            // Further ranges would be ignored.
            const auto r = s.ranges().front();
            return line_bounds_list{{uint64_t(r.begin), uint64_t(r.end), uint64_t(r.begin), uint64_t(r.end)}};
        };
        handler->after_whole_hunk = [this] { log.push_back("after"); };
    }

    // The commands are made anew on each call, so is_staged and selected_lines must be set
    // beforehand. The log is cleared first, so the result holds just this run. A name that matches
    // no command gives an empty result, the same as a command that does nothing.
    std::vector<std::string> run(const char* name) {
        std::vector<std::unique_ptr<command>> commands;
        handler->create_commands(commands);
        log.clear();
        for (const auto& c : commands)
            if (std::string(c->name()) == name)
                c->run(value());
        return log;
    }
};

// An empty selection makes stage and discard act on the whole hunk and then run the follow-up;
// with lines selected the follow-up stays away. Cherry-pick and history do not run it even for the
// whole hunk. Discard also changes its prompt argument, 1 for the hunk and 2 for selected lines,
// while stage passes 1 either way.
TEST(hunk_actions, each_command_passes_the_chosen_lines_and_its_argument) {
    struct command_case {
        const char* name;
        bool selected;
        std::vector<std::string> want;
    };
    const command_case cases[] = {
        {"stage_hunk", false, {"stage 10-14/10-15; 1", "after"}},
        {"stage_hunk", true, {"stage 2-4/2-4; 1"}},
        {"discard_hunk", false, {"discard 10-14/10-15; 1", "after"}},
        {"discard_hunk", true, {"discard 2-4/2-4; 2"}},
        {"cherrypick_hunk", false, {"cherry 10-14/10-15;"}},
        {"revert_diff_hunk", true, {"revert 2-4/2-4;"}},
        {"hunk_history", false, {"history 10-14/10-15;"}},
    };
    for (const command_case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.selected ? " selected" : ""));
        recorded_handler r;
        // The fake selection callback copies this range to both sides, which is why the log reads
        // 2-4/2-4.
        if (c.selected)
            r.handler->selected_lines.add_range(2, 4);
        EXPECT_EQ(r.run(c.name), c.want);
    }
}

TEST(hunk_actions, the_command_set_follows_the_staged_state_and_keeps_the_handler_alive) {
    recorded_handler unstaged;
    std::vector<std::unique_ptr<command>> commands;
    unstaged.handler->create_commands(commands);
    std::vector<std::string> names;
    for (const auto& c : commands)
        names.push_back(c->name());
    // Comparing the whole vector fixes the order of the commands as well as the set; the end of
    // this test relies on stage_hunk being first.
    EXPECT_EQ(names, (std::vector<std::string>{"stage_hunk", "discard_hunk", "cherrypick_hunk",
                                               "revert_diff_hunk", "hunk_history"}));

    recorded_handler staged;
    // Staged state replaces stage_hunk with unstage_hunk, but both go through the same stage
    // callback with the same argument.
    staged.handler->is_staged = true;
    EXPECT_EQ(staged.run("unstage_hunk"), (std::vector<std::string>{"stage 10-14/10-15; 1", "after"}));
    EXPECT_TRUE(staged.run("stage_hunk").empty());

    recorded_handler without_history(false);
    EXPECT_TRUE(without_history.run("hunk_history").empty()) << "no history callback: nothing happens";

    // A command made before the box let go of its handler still reaches the callbacks.
    std::vector<std::unique_ptr<command>> kept;
    // The owner must still exist when the kept command runs, since the callbacks write into its
    // log; only its reference to the handler is dropped.
    recorded_handler owner;
    owner.handler->create_commands(kept);
    std::weak_ptr<hunk_actions_handler> weak = owner.handler;
    owner.handler.reset();
    // With the owner's pointer reset, the weak pointer can only be alive because the commands
    // share ownership of the handler.
    ASSERT_FALSE(weak.expired());
    kept.front()->run(value());
    EXPECT_EQ(owner.log, (std::vector<std::string>{"stage 10-14/10-15; 1", "after"}));
}

} // namespace
