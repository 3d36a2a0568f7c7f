// The stash commands' steps and records: the flag picker and its exclusions, the message preview,
// the identity gate, and the stash numbers of pop, apply and drop.
#include "../support/command_fixture.h"
#include "../support/step_harness.h"
#include "corvane/commands/stash/stash_commands.h"

#include <gtest/gtest.h>

namespace {

using commands_test::command_fixture;
using commands_test::harness_for;
using commands_test::json;
using commands_test::step_harness;

// Drives the stash commands against a fixture page and checks the messages they post; no
// repository is involved. The fixture here adds the name and e-mail that stash needs before it
// will post a git command. A step harness plays the palette: choosing a command shows its first
// missing argument, each chosen row or entered text moves to the next, and once nothing is missing
// the command runs. The resulting git command is then compared with the expected payload.
struct identified : command_fixture {
    identified() {
        page.user_name = "Test";
        page.user_email = "test@example.com";
    }
};

std::vector<std::string> rows(const step_harness& palette) {
    std::vector<std::string> out;
    // Keeps the part before the first tab. Without a tab, find returns npos and substr keeps the
    // whole text.
    for (const input_item& item : palette.shown().items)
        out.push_back(item.text.substr(0, item.text.find('\t')));
    return out;
}

TEST(stash_steps, picker_drops_chosen_and_excluded_flags_then_asks_the_message) {
    identified f;
    step_harness palette = harness_for(f);
    palette.choose("stash", value::make_object());
    ASSERT_TRUE(palette.shown_as_list());
    EXPECT_EQ(palette.shown().caption, "Choose flags");
    EXPECT_EQ(rows(palette),
              (std::vector<std::string>{"stash", "--include-untracked", "--keep-index", "--staged"}));
    EXPECT_EQ(palette.shown().items[0].label_class, "quick_panel_label command");

    // Choosing --staged removes it and --include-untracked, which cannot be combined with it. The
    // rows close up, so --keep-index moves from row 2 to row 1.
    ASSERT_TRUE(palette.choose_row(3)); // --staged
    EXPECT_EQ(rows(palette), (std::vector<std::string>{"stash", "--keep-index"}));
    ASSERT_TRUE(palette.choose_row(1)); // --keep-index: nothing left, so the message follows
    ASSERT_FALSE(palette.shown_as_list());
    EXPECT_EQ(palette.shown().caption, "Optional Message");
    const input_preview preview = palette.preview(value("my work"));
    // Flags appear in the picker's order, not the order chosen: --staged was picked first but is
    // printed last.
    EXPECT_EQ(preview.text, "Runs: git stash push --keep-index --staged -m \"my work\"");
    ASSERT_TRUE(palette.enter_text("my work"));
    ASSERT_TRUE(palette.ran());
    // The three booleans are include-untracked, keep-index and staged, in that order.
    EXPECT_EQ(f.command_of().get<stash_payload>(), (stash_payload{false, true, true, "my work"}));
}

TEST(stash_steps, include_untracked_excludes_staged_and_the_action_row_skips_to_the_message) {
    identified f;
    step_harness palette = harness_for(f);
    palette.choose("stash", value::make_object());
    ASSERT_TRUE(palette.choose_row(1)); // --include-untracked
    // The exclusion works in this direction too: --staged is gone although it was not chosen.
    EXPECT_EQ(rows(palette), (std::vector<std::string>{"stash", "--keep-index"}));
    ASSERT_TRUE(palette.choose_row(0)); // run with what is chosen
    EXPECT_EQ(palette.shown().caption, "Optional Message");
    // An empty message leaves out -m altogether, so git writes its own description.
    EXPECT_EQ(palette.preview(value("")).text, "Runs: git stash push --include-untracked");
    ASSERT_TRUE(palette.enter_text(""));
    EXPECT_EQ(f.command_of().get<stash_payload>(), (stash_payload{true, false, false, ""}));

    // Options and message given: nothing to ask.
    identified bound;
    step_harness key = harness_for(bound);
    key.choose("stash", json(R"({"options": ["--keep-index"], "message": "m"})"));
    EXPECT_TRUE(key.ran());
    EXPECT_EQ(bound.command_of().get<stash_payload>(), (stash_payload{false, true, false, "m"}));
}

TEST(stash, without_a_full_identity_opens_the_user_dialog_instead) {
    // Each pass sets one half of the identity and leaves the other empty; either gap must be
    // enough to divert the command.
    for (const bool has_name : {false, true}) {
        command_fixture f;
        if (has_name)
            f.page.user_name = "Test"; // still no e-mail
        else
            f.page.user_email = "test@example.com";
        // Both arguments are given, so no step is open and the missing identity alone decides. The
        // run still counts as handled, though no stash is posted.
        ASSERT_TRUE(f.run("stash", json(R"({"options": [], "message": ""})")));
        ASSERT_EQ(f.kinds(), (std::vector<size_t>{browse_page_kind<browse_messages::edit_git_user>}));
        EXPECT_TRUE(f.payload<browse_messages::edit_git_user>().before_commit);
    }
}

TEST(stash, pop_apply_and_drop_name_the_stash_by_number_or_text) {
    struct row {
        const char* name;
        const char* args;
        git_command_kind kind;
        int32_t index;
    };
    // Text is read up to its first non-digit, so "3x" gives 3 and "x" gives 0; a fractional 2.7 is
    // cut to 2, not rounded. With no argument, pop takes 0.
    const row rows[] = {
        {"pop_stash", "{}", git_command_kind::pop_stash, 0},
        {"pop_stash", R"({"stash": "2"})", git_command_kind::pop_stash, 2},
        {"apply_stash", R"({"stash": "3x"})", git_command_kind::apply_stash, 3},
        {"apply_stash", R"({"stash": "x"})", git_command_kind::apply_stash, 0},
        {"drop_stash", R"({"stash": 2})", git_command_kind::drop_stash, 2},
        {"drop_stash", R"({"stash": 2.7})", git_command_kind::drop_stash, 2},
        {"drop_stash", R"({"stash": "2"})", git_command_kind::drop_stash, 2},
    };
    for (const row& row : rows) {
        SCOPED_TRACE(std::string(row.name) + " " + row.args);
        command_fixture f;
        // Four stashes make 3, the highest number in the rows, the last valid one.
        f.page.stashes.resize(4);
        ASSERT_TRUE(f.run(row.name, json(row.args)));
        ASSERT_EQ(f.posted.size(), 1u);
        const git_command expected =
            row.kind == git_command_kind::pop_stash     ? git_command{pop_stash_payload{row.index}}
            : row.kind == git_command_kind::apply_stash ? git_command{apply_stash_payload{row.index}}
                                                        : git_command{drop_stash_payload{row.index}};
        // The git command is found the same way whether it was posted to run at once or wrapped in
        // a confirmation, as drop's is.
        EXPECT_EQ(f.command_of(), expected);
        const bool drop = row.kind == git_command_kind::drop_stash;
        // Dropping discards the stash without applying it, so it goes through a confirmation,
        // while pop and apply are posted to run directly.
        EXPECT_EQ(f.posted[0].kind(), drop ? browse_page_kind<browse_messages::confirm_git_command>
                                           : browse_page_kind<browse_messages::run_git_command>);
        if (drop)
            EXPECT_EQ(f.payload<browse_messages::confirm_git_command>().title, "Confirm Stash Drop");
    }
}

TEST(drop_stash, asks_which_stash_newest_first_and_without_one_drops_nothing) {
    command_fixture f;
    // With no stashes on the page there is nothing to drop, so the command is hidden.
    EXPECT_FALSE(f.find("drop_stash")->is_visible(value::make_object()));
    // The page holds stashes oldest first, while git numbers them from the newest. With two
    // entries, position 0 is therefore stash 1 and position 1 is stash 0.
    f.page.stashes.resize(2);
    f.page.stashes[0].message = "older";
    f.page.stashes[1].message = "newer";
    step_harness palette = harness_for(f);
    palette.choose("drop_stash", value::make_object());
    ASSERT_TRUE(palette.shown_as_list());
    EXPECT_EQ(palette.shown().caption, "Stash Message");
    EXPECT_EQ(rows(palette), (std::vector<std::string>{"newer", "older"}));
    ASSERT_TRUE(palette.choose_row(1));
    // Row 1 shows "older", which is at position 0 in the page's list, yet the number posted must
    // be git's 1.
    EXPECT_EQ(f.command_of(), (git_command{drop_stash_payload{1}}));

    // "stash@{-1}" names no stash: nothing is asked; without "stash" the palette asks which.
    command_fixture empty;
    empty.page.stashes.resize(1);
    EXPECT_TRUE(empty.run("drop_stash", json(R"({"stash": ""})")));
    EXPECT_TRUE(empty.posted.empty());
    EXPECT_TRUE(empty.run("drop_stash", json("{}")));
    ASSERT_EQ(empty.posted.size(), 1u);
    // Outside the palette, a missing stash argument posts a request to open it on this command,
    // rather than falling back to the newest as pop does.
    EXPECT_EQ(empty.payload<browse_messages::show_command_palette>().command, "drop_stash");
}

} // namespace
