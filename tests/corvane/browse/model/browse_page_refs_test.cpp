// Hidden refs and the refs filter: the prefix rules of the two exclusion tables, the one ref left
// shown, and the rows the filter leaves in the location bar.
#include "corvane/browse/effects/app_effect.h"
#include "corvane/browse/model/browse_page.h"
#include "corvane/client/messages/repo_client_context.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ostrel::ref_kind;

// Names are short, without refs/heads/. One that ends in a slash stands for everything beneath it.
ostrel::owning_parsed_ref local(const std::string& name) {
    return {ref_kind::local_branch, name};
}
ostrel::owning_parsed_ref remote(const std::string& name) {
    return {ref_kind::remote_branch, name};
}

// Visibility comes from two tables, one for prefixes and one for single refs. A ref's own entry
// decides first, then the longest prefix that fits, and with neither the ref is shown.
TEST(browse_page_refs, prefixes_and_explicit_entries_decide_visibility) {
    struct step {
        ostrel::owning_parsed_ref ref;
        // False is an order to show the ref, which may need an entry of its own to overrule a
        // hidden prefix.
        bool hidden;
    };
    struct visibility_case {
        const char* name;
        std::vector<step> steps;
        std::vector<std::pair<std::string, bool>> excluded; // remote branch → is_ref_excluded
        // Counts single refs only; prefixes are kept elsewhere. The last case sets two prefixes
        // and still expects 0.
        size_t explicit_entries;
    };
    // In the last case origin/release/1.0 fits both prefixes and the longer one shows it,
    // origin/main fits only the hidden origin/, and upstream/main fits neither and stays shown.
    const visibility_case cases[] = {
        {"a hidden remote with one branch shown",
         {{remote("origin/"), true}, {remote("origin/main"), false}},
         {{"origin/feature", true}, {"origin/main", false}},
         1},
        {"hiding and showing again leaves no entry",
         {{remote("origin/main"), true}, {remote("origin/main"), false}},
         {{"origin/main", false}},
         0},
        {"a prefix overrides what lies beneath it",
         {{remote("origin/main"), false}, {remote("origin/"), true}},
         {{"origin/main", true}, {"origin/other", true}},
         0},
        {"the longer prefix wins",
         {{remote("origin/"), true}, {remote("origin/release/"), false}},
         {{"origin/release/1.0", false}, {"origin/main", true}, {"upstream/main", false}},
         0},
    };
    for (const visibility_case& c : cases) {
        browse_page page;
        // The order matters: showing origin/main after hiding origin/ keeps an entry for it, but
        // hiding origin/ afterwards drops the entry and hides the branch too.
        for (const step& s : c.steps)
            page.set_ref_excluded(s.ref, s.hidden);
        for (const auto& [name, hidden] : c.excluded)
            EXPECT_EQ(page.is_ref_excluded(remote(name)), hidden) << c.name << ": " << name;
        EXPECT_EQ(page.excluded_refs.size(), c.explicit_entries) << c.name;
    }
}

TEST(browse_page_refs, hiding_all_but_one_ref_leaves_it_the_solo_ref) {
    browse_page page;
    page.local_branches = {{"main", {}}, {"topic", {}}};
    browse_page_changes changes;
    // Hides each kind as a whole and then shows the given ref, so branches that appear later are
    // hidden as well.
    set_refs_excluded_except(page, {local("main")}, changes);
    // An empty name is the prefix of all names, so this asks whether the whole kind is hidden.
    for (ref_kind kind : {ref_kind::local_branch, ref_kind::remote_branch, ref_kind::tag, ref_kind::stash})
        EXPECT_TRUE(page.is_ref_prefix_excluded({kind, ""}));
    EXPECT_FALSE(page.is_ref_excluded(local("main")));
    EXPECT_TRUE(page.is_ref_excluded(local("topic")));
    // HEAD belongs to none of the four hidden kinds and must remain shown.
    EXPECT_FALSE(page.is_ref_excluded({ref_kind::other, "HEAD"}));
    ASSERT_TRUE(page.solo_ref);
    EXPECT_EQ(page.solo_ref->name, "main");
    // The list of shown branches is brought up to date by the same call; no separate update is
    // needed.
    EXPECT_EQ(page.shown_local_branches, (std::vector<page_ref>{{"main", {}}}));
    EXPECT_TRUE(page.has_excluded_refs());

    // With topic shown beside main there is no longer a single ref left, so the solo ref must be
    // dropped.
    set_refs_excluded(page, {local("topic")}, false, changes);
    EXPECT_FALSE(page.solo_ref);
}

// Without branches or tags the stash is the only tip, so the count shows directly whether it is
// hidden.
TEST(browse_page_refs, stashes_shown_again_as_a_whole_are_history_tips_again) {
    browse_page page;
    ostrel::reflog_entry stash;
    // Gives the stash an id that differs from the zero id, which stands for no commit.
    stash.new_id.bytes.fill(0x5a);
    page.stashes = {stash};
    browse_page_changes changes;
    auto tip_count = [&] { return history_tips(page).size(); };
    EXPECT_EQ(tip_count(), 1u);
    set_refs_excluded(page, {{ref_kind::stash, ""}}, true, changes);
    EXPECT_EQ(tip_count(), 0u);
    // Showing the kind leaves an entry that says shown; that is no longer hiding.
    set_refs_excluded(page, {{ref_kind::stash, ""}}, false, changes);
    EXPECT_EQ(tip_count(), 1u);
}

ostrel::object_id commit_id(uint8_t n) {
    ostrel::object_id id{};
    id.bytes[0] = n;
    return id;
}

// The names are copied out of the pointers the page returns, so a result stays valid when the page
// later rebuilds its shown branches.
std::vector<std::string> names_at(const browse_page& page, uint8_t commit, bool local) {
    std::vector<std::string> out;
    for (const page_ref* ref : page.shown_branches_at(commit_id(commit), local))
        out.push_back(ref->name);
    return out;
}

// A commit's branches come in list order however the commits interleave, and hidden ones go.
TEST(browse_page_refs, branches_at_a_commit_keep_their_order_and_leave_hidden_ones_out) {
    browse_page page;
    // Commit 2 is at places 0, 2 and 4 with others between them, so a grouping that lost the list
    // order would not give a, c, e.
    page.local_branches = {{"a", commit_id(2)},
                           {"b", commit_id(1)},
                           {"c", commit_id(2)},
                           {"d", commit_id(3)},
                           {"e", commit_id(2)}};
    page.remote_branches = {{"origin/a", commit_id(2)}, {"origin/z", commit_id(1)}};
    // The branch lists were assigned directly, so the shown lists have to be built by hand.
    // Further down set_refs_excluded does this itself.
    page.update_shown_refs();
    EXPECT_EQ(names_at(page, 2, true), (std::vector<std::string>{"a", "c", "e"}));
    EXPECT_EQ(names_at(page, 1, true), (std::vector<std::string>{"b"}));
    EXPECT_EQ(names_at(page, 2, false), (std::vector<std::string>{"origin/a"}));
    EXPECT_TRUE(names_at(page, 4, true).empty());

    browse_page_changes changes;
    // Mixes one exact name with a prefix in a single call: c goes alone, origin/ takes all
    // branches of the remote.
    set_refs_excluded(page, {local("c"), remote("origin/")}, true, changes);
    EXPECT_EQ(names_at(page, 2, true), (std::vector<std::string>{"a", "e"}));
    EXPECT_TRUE(names_at(page, 2, false).empty());
}

std::vector<std::string> keys(const location_bar_model& model) {
    std::vector<std::string> out;
    for (const location_row& row : model.rows())
        out.push_back(row.key);
    return out;
}

TEST(browse_page_refs, the_filter_keeps_matching_refs_and_blank_filters_keep_all) {
    browse_page page;
    page.local_branches = {{"feature/fix-tabs", {}}, {"main", {}}};
    page.remotes = {"origin"};
    page.remote_branches = {{"origin/main", {}}};
    page.refs_filter_visible = true;
    browse_page_changes changes;

    // Spaces alone count as no filter. The list of matches then stays empty while the rows show
    // everything, so an empty list here does not mean that nothing matched.
    page.refs_filter = "   ";
    page.refilter_refs(changes, row_animation::none);
    EXPECT_TRUE(page.visible_local_branches.empty());
    EXPECT_EQ(keys(page.local_branch_rows),
              (std::vector<std::string>{"feature/", "feature/fix-tabs", "main"}));
    EXPECT_EQ(keys(page.remote_rows), (std::vector<std::string>{"origin/", "origin/main"}));
    // Row 1 is feature/fix-tabs, one level below the feature/ folder row that was made for it.
    EXPECT_EQ(page.local_branch_rows.rows()[1].depth, 1);

    // Drops what the first pass reported, so the list checked below holds the second pass alone.
    changes.clear();
    // The spaces around the text are ignored and the letters need not touch: f and then t occur in
    // that order in feature/fix-tabs, while main has no f.
    page.refs_filter = " ft ";
    page.refilter_refs(changes, row_animation::none);
    EXPECT_EQ(page.visible_local_branches, (std::vector<page_ref>{{"feature/fix-tabs", {}}}));
    EXPECT_EQ(keys(page.local_branch_rows), (std::vector<std::string>{"feature/", "feature/fix-tabs"}));
    // The rows shrink from three to two: at row 2, where main was, one row is removed and none is
    // added.
    EXPECT_EQ(changes.list(change_list::local_branch_rows),
              (std::vector<list_change>{{2, 1, 0, row_animation::none}}));
}

TEST(browse_page_refs, hiding_a_commits_refs_hides_its_branches_not_its_tags) {
    browse_page page;
    ostrel::object_id at;
    at.bytes.fill(5);
    // "other" has the zero id and so is not at the commit; it must stay shown.
    page.local_branches = {{"main", at}, {"other", {}}};
    page.remote_branches = {{"origin/main", at}};
    page.tags = {{"v1", at}};
    repo_client_context context;
    browse_page_changes changes;
    // This message produces no effects and posts nothing, so it gets a null effect list and an
    // empty callback.
    page.update(&changes, nullptr, {}, browse_messages::hide_commit_refs{at});
    EXPECT_TRUE(page.is_ref_excluded(local("main")));
    EXPECT_TRUE(page.is_ref_excluded(remote("origin/main")));
    EXPECT_FALSE(page.is_ref_excluded(local("other")));
    EXPECT_FALSE(page.is_ref_excluded({ref_kind::tag, "v1"}));

    // Must clear the entries and not merely overrule them, as has_excluded_refs turns false.
    page.update(&changes, nullptr, {}, browse_messages::show_all_refs{});
    EXPECT_FALSE(page.has_excluded_refs());
}

TEST(browse_page_refs, showing_the_filter_asks_for_its_focus_with_the_text_selected) {
    browse_page page;
    page.refs_filter = "main";
    repo_client_context context;
    browse_page_changes changes;
    std::vector<app_effect> effects;
    std::vector<browse_page_message> posted;
    // Posted messages are only collected, so the test decides when each one is delivered.
    const browse_page_post post = [&](browse_page_message&& m) { posted.push_back(std::move(m)); };
    page.update(&changes, &effects, post, browse_messages::focus_refs_filter{});
    EXPECT_TRUE(effects.empty()); // no field to focus while the filter is hidden

    // Switching the filter on does not ask for focus at once; it posts one message, and the effect
    // comes only when that message is handled.
    page.update(&changes, &effects, post, browse_messages::toggle_refs_filter{});
    ASSERT_EQ(posted.size(), 1u);
    page.update(&changes, &effects, post, std::move(posted[0]));
    ASSERT_EQ(effects.size(), 1u);
    const auto& focus = std::get<control_effect>(effects[0].payload);
    EXPECT_EQ(focus.target, page_control::locations_filter);
    ASSERT_EQ(focus.selection.size(), 1u);
    // The text "main" has four characters, so 0 to 4 selects all of it and typing replaces it.
    EXPECT_EQ(focus.selection[0], (text_selection_range{0, 4}));
}

TEST(browse_page_refs, the_diverged_banner_shows_only_when_a_pull_made_the_branch_diverge) {
    // Both rounds see the same upstream counts and differ only in the last command, so the
    // banner's answer can come from nothing else.
    for (git_command_kind last : {git_command_kind::fetch_or_pull, git_command_kind::commit}) {
        browse_page page;
        // The head holds the full ref name, while the upstream counts below are filed under the
        // short name "main".
        page.head_ref = {true, "refs/heads/main", {}};
        command_record record;
        record.command = last == git_command_kind::commit ? git_command{commit_payload{}}
                                                          : git_command{fetch_or_pull_payload{}};
        page.command_history.push_back(record);
        string_hash_map<branch_upstream_counts> upstreams;
        // One commit ahead and none behind is not diverged, so the banner stays off in both
        // rounds. This is also the earlier state that the second refresh is measured against.
        upstreams.insert(std::string("main"), branch_upstream_counts{"origin/main", 1, 0});
        // The locked graph is a temporary, gone at the end of this statement and before the
        // refresh runs.
        page.lock_graph().replace_upstreams(std::move(upstreams));
        refresh_upstream_status(page);
        EXPECT_FALSE(page.diverged_banner_visible);

        string_hash_map<branch_upstream_counts> diverged;
        // Now one ahead and two behind: both sides have commits the other lacks.
        diverged.insert(std::string("main"), branch_upstream_counts{"origin/main", 1, 2});
        page.lock_graph().replace_upstreams(std::move(diverged));
        refresh_upstream_status(page);
        EXPECT_EQ(page.diverged_banner_visible, last == git_command_kind::fetch_or_pull);
        // The counts are updated after either command; only the banner depends on which one ran
        // last.
        EXPECT_EQ(page.upstream_status.behind, 2u);
    }
}

} // namespace
