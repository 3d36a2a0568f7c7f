// The effect builders page updates share: each makes the kind its callers expect.
#include "corvane/browse/effects/effect_builders.h"

#include <gtest/gtest.h>

namespace {

TEST(effect_builders_test, each_builder_makes_its_kind) {
    // Effects are nested variants: the app effect holds a dialog effect, which in turn holds the
    // error, so the text is reached through two std::get calls.
    const app_effect dialog = make_dialog_app_effect(dialog_effect{dialog_error{"broken"}});
    EXPECT_TRUE(std::holds_alternative<dialog_effect>(dialog.payload));
    EXPECT_EQ(std::get<dialog_error>(std::get<dialog_effect>(dialog.payload).payload).text, "broken");

    // The text and the command are unrelated here, which shows that each is carried through as
    // given and neither is derived from the other.
    const repository_effect run = make_repository_effect("git stash", git_command::config_unset("k", false));
    EXPECT_EQ(run.kind(), repository_effect_kind::run);
    EXPECT_EQ(std::get<repository_run>(run.payload).text, "git stash");
    EXPECT_EQ(std::get<repository_run>(run.payload).command.kind(), git_command_kind::unset_config);

    const app_effect repository = make_repository_app_effect(run);
    EXPECT_TRUE(std::holds_alternative<repository_effect>(repository.payload));

    int fired = 0;
    // No timer runs in this test. The delay is only read back, and the stored callback is called
    // by hand to show that it is the function passed in.
    const app_effect timeout = make_timeout_app_effect([&] { ++fired; }, 250);
    EXPECT_TRUE(std::holds_alternative<timeout_effect>(timeout.payload));
    EXPECT_EQ(std::get<timeout_effect>(timeout.payload).delay_ms, 250);
    std::get<timeout_effect>(timeout.payload).callback();
    EXPECT_EQ(fired, 1);

    const app_effect open = make_open_repository_app_effect("/home/u/repo/sub");
    EXPECT_TRUE(std::holds_alternative<open_repository_at_effect>(open.payload));
    EXPECT_EQ(std::get<open_repository_at_effect>(open.payload).path, "/home/u/repo/sub");
}

TEST(effect_builders_test, a_confirmation_runs_only_its_own_continuation) {
    int confirmed = 0;
    const dialog_effect dialog = make_confirmation_dialog("Drop it?", "Drop", "Drop", [&] { ++confirmed; });
    EXPECT_EQ(dialog.kind(), dialog_effect_kind::confirm);
    const auto& confirm = std::get<dialog_confirm>(dialog.payload);
    EXPECT_EQ(confirm.message, "Drop it?");
    EXPECT_EQ(confirm.title, "Drop");
    EXPECT_EQ(confirm.button_caption, "Drop");
    // Building the dialog must not run the continuation; the count rises only once on_confirm is
    // called.
    EXPECT_EQ(confirmed, 0);
    confirm.on_confirm();
    EXPECT_EQ(confirmed, 1);
}

TEST(effect_builders_test, focus_and_select_names_the_control_and_the_selection) {
    const control_effect effect = make_focus_and_select_effect(page_control::locations_filter, {{0, 5}});
    EXPECT_EQ(effect.kind, control_effect_kind::focus_and_select);
    EXPECT_EQ(effect.target, page_control::locations_filter);
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(effect.selection, (std::vector<text_selection_range>{{0, 5}}));
}

} // namespace
