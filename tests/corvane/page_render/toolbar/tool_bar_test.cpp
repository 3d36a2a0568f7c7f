// The tool bar's builders over page fixtures: its buttons' tool tips and messages by repository
// state, the information area's status line, popup and buttons, the diverged banner and the
// search bar.
#include "corvane/page_render/toolbar/tool_bar.h"

#include "../support/builder_cast.h"
#include "../support/frame_fixture.h"
#include "corvane/operations/commands/git_command_text.h"
#include "corvane/operations/support/git_command_of_kind.h"
#include "corvane/page_render/toolbar/info_area.h"
#include "ostrel/config/config.h"
#include "ostrel/io/posix_file_system.h"
#include "support/git_fixture.h"
#include "ui/builders/containers/basic_container_builder.h"
#include "ui/builders/containers/grid_container_builder.h"
#include "ui/builders/containers/linear_container_builder.h"
#include "ui/builders/containers/simple_container_builders.h"
#include "ui/builders/controls/button_builders.h"
#include "ui/builders/controls/icon_builders.h"
#include "ui/builders/controls/label_builders.h"
#include "ui/builders/controls/small_builders.h"
#include "ui/builders/layout/group_layout.h"
#include "ui/builders/lazy/lazy_container_builder.h"
#include "ui/builders/lazy/lazy_container_control.h"
#include "ui/builders/menus/split_button_builder.h"
#include "ui/widgets/labels/label_control.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using page_test::as;

// Each test changes the page first and then asks for a builder, which is rendered from the page as
// it is at that moment. Nothing here is turned into controls; clicks call the builders' callbacks
// directly and the messages end up in posted.
struct tool_bar_fixture : ::testing::Test, page_test::frame_fixture {
    // Owns the tree rendered last. Every call of outer(), row() or from_end() replaces it, so
    // references taken from an earlier call must not be used afterwards.
    std::unique_ptr<control_builder> bar;

    // The common starting point: on branch main at a non-zero commit, with a complete identity.
    // Tests change only what they are about.
    tool_bar_fixture() {
        page.head_ref.symbolic = true;
        page.head_ref.target = "refs/heads/main";
        page.head.bytes.fill(1);
        page.user_name = "Ann";
        page.user_email = "ann@example.com";
    }
    linear_container_builder& outer() {
        bar = render_tool_bar(page_render_call{page, client, changes, post(), {}, nullptr});
        return as<linear_container_builder>(bar.get());
    }
    // The button row is the first child; a banner or the search bar, when shown, follows as the
    // second.
    group_layout_builder& row() { return as<group_layout_builder>(outer().children[0].get()); }
    // The split button of the row's child, counted from the end (0 is Push).
    split_button_builder& from_end(size_t i) {
        // Counting from the end makes Push 0 and Pull 1, whatever stands before them: with ten
        // children these are indexes 9 and 8.
        group_layout_builder& r = row();
        return as<split_button_builder>(r.children[r.children.size() - 1 - i].get());
    }
    icon_button_builder& main_of(split_button_builder& s) { return as<icon_button_builder>(s.main.get()); }
    icon_button_builder& side_of(split_button_builder& s) { return as<icon_button_builder>(s.side.get()); }

    // Clicks and returns the single message posted.
    browse_page_message click(const std::function<void()>& on_click) {
        // Messages of earlier clicks are dropped so that the count below covers this click alone.
        posted.clear();
        on_click();
        EXPECT_EQ(posted.size(), 1u);
        // When nothing was posted the failure is already recorded, and a stand-by message is
        // returned because front() of an empty vector is undefined. The real message is moved out,
        // so a later click that clears posted does not disturb it.
        return posted.empty() ? browse_page_message(browse_messages::rescan{}) : std::move(posted.front());
    }
    static std::string palette_command(const browse_page_message& m) {
        const auto* p = std::get_if<browse_messages::show_command_palette>(&m.payload);
        // The text for any other message equals no command name, so a comparison fails and shows
        // why.
        return p ? p->command : "(not the palette)";
    }
    static git_command run_command_of(const browse_page_message& m) {
        const auto* p = std::get_if<browse_messages::run_git_command>(&m.payload);
        EXPECT_NE(p, nullptr);
        // A wrong message type is recorded as a failure and an empty command lets the test go on
        // to its other checks.
        return p ? p->command : git_command{};
    }
    // Puts a command at the end of the page's history and returns that stored record, so a test
    // can change its status and output in place between renders.
    command_record& start(git_command command, uint64_t id = 7) {
        command_record record;
        record.id = id;
        record.command = std::move(command);
        page.command_history.push_back(std::move(record));
        return page.command_history.newest();
    }
};

// --- Pull and Push ---

TEST_F(tool_bar_fixture, pull_and_push_by_remotes_and_head) {
    struct state {
        bool remotes;
        bool on_branch;
        const char* pull_tip;
        const char* pull_command;
        const char* options_tip;
        const char* options_palette;
        const char* push_tip;
    };
    // A null pull_command means that the button carries no command name. Without a remote every
    // click leads to adding one, and only the name of the options button still depends on the
    // head. With a remote, a branch is pulled and a detached head can only be fetched.
    const state rows[] = {
        {false, true, "Add a Remote", nullptr, "Pull Options", "add_remote", "Add a Remote"},
        {false, false, "Add a Remote", nullptr, "Fetch Options", "add_remote", "Add a Remote"},
        {true, true, "Pull\nRuns \"git pull --ff-only\"", "pull", "Pull Options", "pull",
         "Push\nRuns \"git push origin main --set-upstream\""},
        {true, false, "Fetch\nRuns \"git fetch\"", nullptr, "Fetch Options", "fetch",
         "Push\nShows Command Palette to fill in required information"},
    };
    for (const state& r : rows) {
        SCOPED_TRACE(std::string(r.pull_tip) + (r.on_branch ? " on a branch" : " detached"));
        // The state has to be on the page before from_end() renders it.
        page.remotes = r.remotes ? std::vector<std::string>{"origin"} : std::vector<std::string>{};
        page.head_ref.symbolic = r.on_branch;
        page.head_ref.target = r.on_branch ? "refs/heads/main" : "";
        // All checks of Pull come before from_end(0) below, which renders the bar again and frees
        // this builder.
        split_button_builder& pull = from_end(1);
        EXPECT_EQ(main_of(pull).tool_tip, r.pull_tip);
        // Null is turned into "" on both sides, since EXPECT_STREQ treats a null pointer and an
        // empty string as different.
        EXPECT_STREQ(main_of(pull).command_name ? main_of(pull).command_name : "",
                     r.pull_command ? r.pull_command : "");
        EXPECT_EQ(side_of(pull).tool_tip, r.options_tip);
        // The command name of the options button is the same in all four states, though its click
        // may open "add_remote" or "fetch" instead.
        EXPECT_STREQ(side_of(pull).command_name, "show_command_palette {\"command\": \"pull\"}");
        EXPECT_EQ(palette_command(click(side_of(pull).on_click)), r.options_palette);
        browse_page_message pulled = click(main_of(pull).on_click);
        if (!r.remotes) {
            EXPECT_EQ(palette_command(pulled), "add_remote");
        } else {
            const git_command command = run_command_of(pulled);
            // The remote's name stays empty, which leaves the choice of remote to git.
            EXPECT_EQ(command,
                      git_command::fetch(r.on_branch ? fetch_mode::pull_ff_only : fetch_mode::fetch, ""))
                << format_git_command(command);
        }

        split_button_builder& push = from_end(0);
        EXPECT_EQ(main_of(push).tool_tip, r.push_tip);
        EXPECT_EQ(side_of(push).tool_tip, "Push Options");
        EXPECT_STREQ(side_of(push).command_name,
                     "show_command_palette {\"args\": {\"prompt\": true}, \"command\": \"push\"}");
        // Both messages are kept and compared below; the second click clears posted, but the first
        // message has already been moved out.
        const browse_page_message pushed = click(main_of(push).on_click);
        const browse_page_message options = click(side_of(push).on_click);
        if (!r.remotes) {
            EXPECT_EQ(palette_command(pushed), "add_remote");
            EXPECT_EQ(palette_command(options), "add_remote");
        } else {
            // Push goes through the palette even when its tool tip names a complete git command.
            // The options button opens the same command and differs only in its "prompt" argument.
            EXPECT_EQ(palette_command(pushed), "push");
            const auto& prompt = std::get<browse_messages::show_command_palette>(options.payload);
            EXPECT_EQ(prompt.command, "push");
            // Arguments that are no object give null here and stop at the assertion, instead of
            // being asked for members.
            const value* flag =
                prompt.arguments.is_object() ? &prompt.arguments.members().at("prompt") : nullptr;
            ASSERT_NE(flag, nullptr);
            EXPECT_TRUE(flag->boolean_value());
            EXPECT_TRUE(
                std::get<browse_messages::show_command_palette>(pushed.payload).arguments.members().empty());
        }
    }
}

TEST_F(tool_bar_fixture, push_names_the_configured_remote_and_announces_set_upstream_only_for_a_lone_remote) {
    test_support::git_repository repo;
    ostrel::posix_file_system fs;
    // The git config calls below change only the file, so the page has to be given a newly read
    // configuration after each of them. An ASSERT in a lambda leaves just the lambda.
    auto load_config = [&] {
        auto loaded = ostrel::config::load_single_file(fs, repo / ".git", repo / ".git/config");
        ASSERT_TRUE(loaded.ok());
        page.repository_config = loaded.release_value();
    };
    // The remotes are set on the page by hand; the repository itself has none, as only the tool
    // tip's text is wanted.
    page.remotes = {"origin"};
    load_config();
    // The lone remote is an obvious target, but main has no upstream yet, hence the added
    // --set-upstream.
    EXPECT_EQ(push_tool_tip({page, page, page}), "Push\nRuns \"git push origin main --set-upstream\"");
    repo.git({"config", "branch.main.remote", "upstream"});
    load_config();
    // The branch's configured remote wins over the page's list, which does not even contain
    // "upstream", and the option to set one is dropped.
    EXPECT_EQ(push_tool_tip({page, page, page}), "Push\nRuns \"git push upstream main\"");
    repo.git({"config", "--unset", "branch.main.remote"});
    load_config();
    // With two remotes and none configured for the branch there is no single target, so the tool
    // tip promises the palette instead of a command.
    page.remotes = {"origin", "backup"};
    EXPECT_EQ(push_tool_tip({page, page, page}),
              "Push\nShows Command Palette to fill in required information");
}

// --- Stash ---

TEST_F(tool_bar_fixture, stash_runs_only_with_a_complete_identity) {
    struct identity {
        const char* name;
        std::optional<std::string> email;
        bool runs;
    };
    // An empty name counts as missing, while for the e-mail only an unset value does: an address
    // set to the empty string still lets the stash run.
    const identity rows[] = {
        {"Ann", std::string("ann@example.com"), true},
        {"Ann", std::nullopt, false},
        {"", std::string("ann@example.com"), false},
        {"Ann", std::string(""), true},
    };
    // With a stash present, Stash is child 3 and Pop Stash child 4 of the row; without one the two
    // places are swapped.
    page.stashes.resize(1);
    for (const identity& r : rows) {
        SCOPED_TRACE(std::string(r.name) + " / " + (r.email ? *r.email : "unset"));
        page.user_name = r.name;
        page.user_email = r.email;
        // One render serves all three clicks, since another row() would free the buttons.
        group_layout_builder& bar_row = row();
        split_button_builder& stash = as<split_button_builder>(bar_row.children[3].get());
        const browse_page_message stashed = click(main_of(stash).on_click);
        const browse_page_message options = click(side_of(stash).on_click);
        if (r.runs) {
            EXPECT_EQ(run_command_of(stashed), (git_command{stash_payload{}}));
            EXPECT_EQ(palette_command(options), "stash");
        } else {
            // The options button asks for the identity as well, instead of opening the palette for
            // a stash that could not be made.
            for (const browse_page_message* m : {&stashed, &options}) {
                const auto* edit = std::get_if<browse_messages::edit_git_user>(&m->payload);
                ASSERT_NE(edit, nullptr);
                EXPECT_TRUE(edit->before_commit);
            }
        }
        icon_button_builder& pop = as<icon_button_builder>(bar_row.children[4].get());
        EXPECT_EQ(run_command_of(click(pop.on_click)), (git_command{pop_stash_payload{}}))
            << "popping needs no identity";
    }
}

TEST_F(tool_bar_fixture, row_groups_and_pop_stash_placement) {
    // Without stashes Pop Stash is built hidden, in a container before Stash.
    group_layout_builder& empty = row();
    // Three leading and two trailing children leave five of the ten, indexes 3 to 7, for the
    // middle group.
    EXPECT_EQ(empty.leading_count, 3u);
    EXPECT_EQ(empty.trailing_count, 2u);
    ASSERT_EQ(empty.children.size(), 10u);
    // The hidden button keeps its place in the row, so there are ten children in both states and
    // the information area stays at index 5.
    auto& holder = as<basic_container_builder>(empty.children[3].get());
    auto& hidden = as<icon_button_builder>(holder.child.get());
    EXPECT_STREQ(hidden.icon_class, "icon_pop_stash");
    EXPECT_EQ(hidden.visibility, visibility_hidden);
    // This call and the similar ones below are there for their type check alone; the result is not
    // needed.
    as<split_button_builder>(empty.children[4].get());
    as<info_area_builder>(empty.children[5].get());

    page.stashes.resize(1);
    group_layout_builder& with = row();
    ASSERT_EQ(with.children.size(), 10u);
    as<split_button_builder>(with.children[3].get());
    auto& pop = as<icon_button_builder>(with.children[4].get());
    // The shown button leaves its visibility alone, where the hidden one sets it.
    EXPECT_EQ(pop.visibility, visibility_unchanged);
    EXPECT_EQ(pop.tool_tip, "Pop Stash\nRuns \"git stash pop\"");
    as<info_area_builder>(with.children[5].get());
}

// --- Diverged banner ---

TEST_F(tool_bar_fixture, diverged_banner_buttons_and_hard_reset_target) {
    page.upstream_status = {"origin/main", 2, 3};
    // The wanted branch is second in the list with an id of its own, so a hard reset that took the
    // first branch would show up as id 5 instead of 9.
    page.remote_branches = {{"origin/feature", browse_test::id_of(5)},
                            {"origin/main", browse_test::id_of(9)}};
    EXPECT_EQ(outer().children.size(), 1u) << "no banner while its flag is off";
    page.diverged_banner_visible = true;
    // The references taken below, and the press helper, all point into this render, so outer()
    // must not be called again before the last press.
    linear_container_builder& all = outer();
    ASSERT_EQ(all.children.size(), 2u);
    auto& themed = as<themed_container_builder>(all.children[1].get());
    EXPECT_STREQ(themed.theme_class, "diverged_container");
    auto& centring = as<linear_container_builder>(themed.child.get());
    // Only the lowest bit is looked at; others may be set as well.
    EXPECT_EQ(centring.centre_mask & 1, 1);
    auto& buttons = as<linear_container_builder>(centring.children[0].get());
    EXPECT_STREQ(buttons.theme_class, "diverged_button_container");
    ASSERT_EQ(buttons.children.size(), 4u);
    // The order of the captions is also the order of the indexes given to press.
    const char* captions[] = {"Merge", "Rebase", "Hard Reset", "Hide"};
    const char* tips[] = {"Merge main and origin/main\nRuns \"git merge origin/main\"",
                          "Rebase main onto origin/main\nRuns \"git rebase origin/main --autostash\"",
                          "Hard reset main to origin/main\nRuns \"git reset --hard origin/main\"",
                          "Hide this banner"};
    for (size_t i = 0; i < 4; ++i) {
        auto& b = as<button_builder>(buttons.children[i].get());
        EXPECT_EQ(b.text, captions[i]);
        EXPECT_EQ(b.tool_tip, tips[i]);
    }
    // Unlike click(), this leaves the messages in posted and expects no particular number, because
    // Merge posts two.
    auto press = [&](size_t i) {
        posted.clear();
        as<button_builder>(buttons.children[i].get()).on_click(0, click_source::mouse);
    };
    // Merge hides the banner first and then opens the helper on the remote-tracking branch, in
    // that order.
    press(0);
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].kind(), browse_page_kind<browse_messages::toggle_diverged_banner>);
    const auto& helper = std::get<browse_messages::show_merge_helper>(posted[1].payload);
    EXPECT_TRUE(helper.target.has_ref);
    EXPECT_EQ(helper.target.ref_name, "origin/main");
    press(1);
    ASSERT_EQ(posted.size(), 1u);
    // Rebase runs at once and leaves the banner alone; the true agrees with the --autostash in its
    // tool tip.
    EXPECT_EQ(run_command_of(posted[0]), (git_command{rebase_payload{"origin/main", true}}));
    press(2);
    ASSERT_EQ(posted.size(), 1u);
    // A hard reset throws work away, so its button posts a request for confirmation that carries
    // the command instead of running it.
    const auto& confirm = std::get<browse_messages::confirm_git_command>(posted[0].payload);
    EXPECT_EQ(confirm.title, "Confirm Hard Reset");
    EXPECT_EQ(confirm.button_caption, "Hard Reset");
    EXPECT_EQ(confirm.message, "This will do a hard reset, discarding any local changes and any commits not "
                               "referenced by another branch.\n\nAre you sure you want to continue?");
    // The command holds the commit found under the upstream's name, id 9, though the tool tip
    // speaks of the branch.
    EXPECT_EQ(confirm.command, (git_command{reset_payload{browse_test::id_of(9), reset_mode::hard}}));
    press(3);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].kind(), browse_page_kind<browse_messages::toggle_diverged_banner>);

    page.upstream_status.upstream = "origin/gone";
    // A new render is needed for the changed upstream, and it frees the old buttons, so the path
    // down to Hard Reset is walked again.
    linear_container_builder& again = outer();
    auto& reset = as<button_builder>(
        as<linear_container_builder>(
            as<linear_container_builder>(as<themed_container_builder>(again.children[1].get()).child.get())
                .children[0]
                .get())
            .children[2]
            .get());
    posted.clear();
    reset.on_click(0, click_source::mouse);
    EXPECT_EQ(std::get<browse_messages::confirm_git_command>(posted.at(0).payload).command,
              (git_command{reset_payload{{}, reset_mode::hard}}))
        << "no remote-tracking branch of that name: the zero id";
}

// --- Search bar ---

TEST_F(tool_bar_fixture, search_bar_only_in_search_mode_with_the_dropdown_only_for_a_history) {
    // In the default mode the button row stands alone.
    EXPECT_EQ(outer().children.size(), 1u);
    page.mode = ui_mode::search;
    // The order of the passes matters: the entry added in the second one stays on the page.
    for (bool with_history : {false, true}) {
        if (with_history)
            page.search_input.entries().add("author:ann");
        linear_container_builder& all = outer();
        ASSERT_EQ(all.children.size(), 2u);
        // Focus goes to the second child, the search bar, rather than to the button row.
        EXPECT_EQ(all.focus_index, 1);
        auto& dialog = as<themed_container_builder>(all.children[1].get());
        EXPECT_STREQ(dialog.theme_class, "search_dialog");
        auto& frame = as<themed_container_builder>(dialog.child.get());
        EXPECT_STREQ(frame.theme_class, "search_text_control");
        auto& grid = as<grid_container_builder>(frame.child.get());
        // The dropdown brings one cell and one column with it, so the two counts have to change
        // together.
        ASSERT_EQ(grid.cells.size(), with_history ? 3u : 2u);
        EXPECT_EQ(grid.column_weights.size(), with_history ? 3u : 2u);
        // The close button is the last cell with or without the dropdown, which is why it is taken
        // from the back.
        auto& close = as<icon_button_builder>(grid.cells.back().builder.get());
        EXPECT_EQ(close.tool_tip, "Close");
        EXPECT_EQ(click(close.on_click).kind(), browse_page_kind<browse_messages::toggle_search>);
    }
}

// --- Information area ---

struct info_area_fixture : tool_bar_fixture {
    // Owns the builder made last. The results of line() and output_button() point into it and are
    // gone after the next build().
    std::unique_ptr<info_area_builder> area;
    // The control made by the first apply() and kept for the whole test, so that what it shows can
    // lag behind the newest builder.
    SP<control> made_area;

    info_area_builder& build() {
        // Renders from the page as it is now, without touching made_area; this is enough for tests
        // that look only at builders.
        area = render_info_area(page, client, post());
        return *area;
    }
    // Builds the area again and applies it to the control made first.
    void apply() {
        build();
        // Only the first call creates a control. Later ones update that same control, which is
        // what lets it keep its old line while the delay runs.
        if (!made_area)
            made_area = area->create();
        else
            area->update(*made_area);
    }
    icon_label_builder& line() {
        // Reads the newest builder, not the screen: during the delay this is already the running
        // line while shown_text() still gives the old one.
        auto& lazy = as<lazy_container_builder<uint64_t>>(area->status.get());
        return as<icon_label_builder>(lazy.inner.get());
    }
    // The text the status line shows now.
    std::string shown_text() {
        // Walks from the area's control through the lazy container to its first child, the line
        // that is really in place. A missing line, or one whose content is no plain label, gives
        // "(no label)", and a visible icon is marked by " [cancel]".
        auto& info = static_cast<info_area_control&>(*made_area);
        auto* lazy = static_cast<lazy_container_control_base*>(info.content());
        auto* shown = static_cast<icon_label_control*>(lazy->first_child());
        auto* label = dynamic_cast<label_control*>(shown ? shown->label() : nullptr);
        return label ? label->text() + (shown->show_icon() ? " [cancel]" : "") : "(no label)";
    }
    button_builder& output_button() { return as<button_builder>(area->output_button.get()); }
};

TEST_F(info_area_fixture, no_command_shows_the_branch_and_a_neutral_output_button) {
    page.upstream_status = {"origin/main", 1, 0};
    build();
    EXPECT_STREQ(area->theme_class, "info_area");
    auto& label = as<label_builder>(line().label.get());
    EXPECT_EQ(label.text, "main (1 ahead)");
    EXPECT_EQ(label.tool_tip,
              "main is 1 commit ahead of origin/main\nYou can use Push to publish the changes");
    EXPECT_FALSE(line().show_icon);
    // The history is empty, so the button has no status to show in its class or its tool tip.
    EXPECT_STREQ(output_button().theme_class, "git_output_button none");
    EXPECT_EQ(output_button().tool_tip, "Show Git Output");
    EXPECT_STREQ(output_button().command_name, "show_git_command_history");
    // A button's on_click takes a position and a source, while click() wants a callback without
    // arguments, hence the lambda.
    EXPECT_EQ(click([&] { output_button().on_click(0, click_source::mouse); }).kind(),
              browse_page_kind<browse_messages::show_git_command_history>);
    // One commit ahead and none behind is not diverged, so there is no button for the banner.
    EXPECT_EQ(area->diverged_button, nullptr);
    EXPECT_EQ(area->popup_command, nullptr);
    // Pressing the area itself opens the palette for switching branches.
    EXPECT_EQ(palette_command(click(area->on_pressed)), "checkout_branch");
}

TEST_F(info_area_fixture, the_running_line_waits_300_ms_and_the_result_shows_at_once) {
    // The first call creates the control with the branch line, which gives the delay an old line
    // to keep.
    apply();
    EXPECT_EQ(shown_text(), "main");
    command_record& running = start({stash_payload{}});
    apply();
    // The builder offers the cancel icon from the start; the delay lies in the control that shows
    // it.
    EXPECT_TRUE(line().show_icon);
    EXPECT_EQ(click([&] { as<button_builder>(line().icon.get()).on_click(0, click_source::mouse); }).kind(),
              browse_page_kind<browse_messages::cancel_git_command>);
    EXPECT_EQ(
        std::get<browse_messages::cancel_git_command>(
            click([&] { as<button_builder>(line().icon.get()).on_click(0, click_source::mouse); }).payload)
            .id,
        7u);
    // The wait is not restarted by this second render: 299 ms before it and 1 ms after it make the
    // full 300.
    timers.advance(299);
    apply();
    EXPECT_EQ(shown_text(), "main") << "a render within the delay keeps the old line";
    timers.advance(1);
    EXPECT_EQ(shown_text(), "Running git stash\u2026 [cancel]");
    // No time passes between the end of the command and the check, so a result is shown without
    // any wait.
    running.status = command_status::succeeded;
    apply();
    EXPECT_EQ(shown_text(), "main");

    // A command that ends within the delay never shows.
    start(git_command::fetch(fetch_mode::pull_ff_only, "origin"), 8);
    apply();
    timers.advance(100);
    // The second command is reached through newest(), as running refers to the first one.
    page.command_history.newest().status = command_status::failed;
    apply();
    EXPECT_EQ(shown_text(), "main");
    // By now 600 ms have passed since the start, well beyond the delay, so a wait that was still
    // pending would have brought up the running line here.
    timers.advance(500);
    EXPECT_EQ(shown_text(), "main");
}

TEST_F(info_area_fixture, progress_from_the_output_so_far) {
    command_record& running = start(git_command::fetch(fetch_mode::fetch, ""));
    const struct {
        const char* output;
        float progress; // negative: no bar
    } rows[] = {
        {"Receiving objects:   7% (1/14)", 0.07f},
        {"Receiving objects: 100% (14/14), done.\n", 0.99f},
        {"Receiving objects: 0% (0/14)\rReceiving objects: 45% (7/14)", 0.45f},
        {"Counting objects: %", -1},
        {"", -1},
    };
    for (const auto& r : rows) {
        // The record stays in the running state throughout, and only its output is replaced.
        running.output = r.output;
        build();
        if (r.progress < 0) {
            EXPECT_EQ(area->progress, nullptr) << r.output;
        } else {
            ASSERT_NE(area->progress, nullptr) << r.output;
            EXPECT_FLOAT_EQ(as<progress_bar_builder>(area->progress.get()).progress, r.progress) << r.output;
        }
    }
    // The loop's last output was empty: the button follows the status, not the progress.
    EXPECT_STREQ(output_button().theme_class, "git_output_button running");
    EXPECT_EQ(output_button().tool_tip, "Show Git Output\nStatus: Running");
}

TEST_F(info_area_fixture, a_reported_failure_shows_the_command_and_pops_up_its_summary) {
    command_record& failed = start(git_command::push(push_mode::plain, "origin", "main", false));
    failed.status = command_status::failed;
    failed.output = "To /x\n ! [rejected]\nerror: failed to push some refs to '/x'\n";
    build();
    EXPECT_STREQ(output_button().theme_class, "git_output_button failed");
    // The failed status alone is not enough; the page's flag has to allow the report as well.
    EXPECT_EQ(area->popup_command, nullptr) << "not reported: the branch text and no popup";
    as<label_builder>(line().label.get());

    // This flag stays on to the end of the test, so it is not the reason for the missing popup
    // further down.
    page.command_status_visible = true;
    build();
    auto& failed_line = as<linear_container_builder>(line().label.get());
    EXPECT_STREQ(failed_line.theme_class, "info_area_line");
    ASSERT_EQ(failed_line.children.size(), 2u);
    // Both of the lowest bits have to be set, one for each of the two children.
    EXPECT_EQ(failed_line.centre_mask & 3, 3);
    EXPECT_EQ(as<label_with_border_builder>(failed_line.children[0].get()).text, "failed:");
    EXPECT_EQ(as<label_builder>(failed_line.children[1].get()).text, format_git_command(failed.command));
    EXPECT_NE(area->popup_command, nullptr);
    EXPECT_STREQ(area->output_class(), "error_output");
    // Nothing in this output counts as fetch chatter, so the popup shows it from its first line to
    // its last.
    EXPECT_EQ(area->output_text(), failed.output);
    // Closing the popup tells the page to take the report back, rather than just hiding a control.
    EXPECT_EQ(click(area->on_output_closed).kind(), browse_page_kind<browse_messages::hide_command_status>);

    // A pull that could not fast-forward is not reported, though the output button says failed.
    failed.command = git_command::fetch(fetch_mode::pull_ff_only, "");
    failed.output = "fatal: Not possible to fast-forward, aborting.\n";
    build();
    EXPECT_EQ(area->popup_command, nullptr);
    as<label_builder>(line().label.get());
    EXPECT_STREQ(output_button().theme_class, "git_output_button failed");
}

// A commit's whole message would widen the area until the tool bar's middle group had no room and
// vanished: the line names the command in one short line, the tool tip in full.
TEST_F(info_area_fixture, a_failed_commit_line_stays_one_short_line) {
    // Long enough in both ways: several lines, and more than 400 characters.
    const std::string message = "Subject of the change that failed\n\n" + std::string(400, 'x') + "\n";
    command_record& failed = start(git_command::commit(commit_mode::plain, message, false));
    failed.status = command_status::failed;
    failed.output = "error: the hook refused\n";
    page.command_status_visible = true;
    build();
    auto& failed_line = as<linear_container_builder>(line().label.get());
    const auto& text = as<label_builder>(failed_line.children[1].get());
    const std::string whole = format_git_command(failed.command);
    // The blank line after the subject must not get into the label, or it would take more than one
    // line.
    EXPECT_EQ(text.text.find('\n'), std::string::npos) << text.text;
    // size() counts bytes, and the ellipsis takes three of them in UTF-8, so at most 61 remain for
    // the command's text.
    EXPECT_LE(text.text.size(), 64u) << text.text;
    // The text is cut at its end, so the start that names the command stays readable.
    EXPECT_EQ(text.text.substr(0, 20), whole.substr(0, 20));
    EXPECT_TRUE(text.text.ends_with("\u2026")) << text.text;
    EXPECT_EQ(text.tool_tip, whole);
    EXPECT_EQ(area->output_text(), failed.output) << "the failure itself is shown whole";
}

TEST_F(info_area_fixture, a_success_pops_up_for_hunk_picks_or_when_always_shown) {
    command_record& done = start({stash_payload{}});
    done.status = command_status::succeeded;
    done.output = "Saved working directory\n";
    // Reporting is on for all rows, so a missing popup can only come from the kind and the always
    // flag.
    page.command_status_visible = true;
    // A plain stash stays quiet unless the user wants every status, while the two hunk kinds pop
    // up in any case.
    const struct {
        git_command_kind kind;
        bool always;
        bool popup;
    } rows[] = {
        {git_command_kind::stash, false, false},
        {git_command_kind::stash, true, true},
        {git_command_kind::cherry_pick_hunk, false, true},
        {git_command_kind::revert_hunk, false, true},
    };
    for (const auto& r : rows) {
        // The command is exchanged inside the same record; its output and status stay as they
        // were.
        done.command = default_git_command(r.kind);
        page.always_show_command_status = r.always;
        build();
        EXPECT_EQ(area->popup_command != nullptr, r.popup) << static_cast<int>(r.kind) << r.always;
        // The class depends on the status and is right even in the row that has no popup.
        EXPECT_STREQ(area->output_class(), "success_output");
    }
    EXPECT_STREQ(output_button().theme_class, "git_output_button succeeded");
    // Checked after the loop because the button's class does not depend on the kind.
    done.status = command_status::cancelled;
    build();
    EXPECT_STREQ(output_button().theme_class, "git_output_button cancelled");
    EXPECT_EQ(output_button().tool_tip, "Show Git Output\nStatus: Cancelled");
}

TEST_F(info_area_fixture, the_diverged_button_follows_the_banner_flag) {
    // Both counts have to be above zero for the button to exist.
    page.upstream_status = {"origin/main", 2, 3};
    build();
    // A plain cast is used because the button may be absent, and the assertion below then stops
    // the test before the pointer is used.
    auto* diverged = dynamic_cast<button_builder*>(area->diverged_button.get());
    ASSERT_NE(diverged, nullptr);
    EXPECT_STREQ(diverged->theme_class, "toggle_diverged_banner_button show");
    EXPECT_EQ(diverged->tool_tip, "main has diverged from origin/main\nClick to resolve");
    EXPECT_STREQ(diverged->command_name, "toggle_diverged_banner");
    // The button only posts the message; the flag on the page is changed by hand below.
    EXPECT_EQ(click([&] { diverged->on_click(0, click_source::mouse); }).kind(),
              browse_page_kind<browse_messages::toggle_diverged_banner>);
    page.diverged_banner_visible = true;
    build();
    // Fetched again, because build() has freed the button that diverged pointed to.
    EXPECT_EQ(as<button_builder>(area->diverged_button.get()).tool_tip, "Hide the diverged banner");
    // The status line keeps saying that the branch has diverged while the banner is open.
    EXPECT_EQ(as<label_builder>(line().label.get()).text, "main - diverged");
}

} // namespace
