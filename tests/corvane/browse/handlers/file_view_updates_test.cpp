// Loaded repository data and the file view state of the browse page: deliveries with the graph's
// summaries and changed-file counts, collapsed files and whole sections, the untracked rows, full
// context and wider hunk context on real lexed diffs, image diff messages and the files a search
// keeps.
#include "corvane/browse/effects/app_effect.h"
#include "corvane/browse/effects/control_effect.h"
#include "corvane/browse/model/browse_page.h"
#include "corvane/browse/subscriptions/file_keys.h"
#include "corvane/browse/support/page_fixture.h"
#include "corvane/client/messages/repo_client_context.h"
#include "corvane/client/service/lexed_diff_display.h"
#include "corvane/lexed/display/diff_lines.h"
#include "corvane/lexed/support/lexed_dump.h"
#include "text/syntax/symbols/symbol_index.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using browse_test::changed_file;
using browse_test::id_of;
using browse_test::working_file;

// Base of the tests here: it gathers what an update leaves behind. Messages an update posts are
// only queued in posted, never handled on their own, so a test that wants their result must feed
// them back through update.
struct view_fixture : browse_test::page_fixture {
    repo_client_context context;
    browse_page_changes changes;
    std::vector<app_effect> effects;

    // Changes, effects and posted messages pile up across calls, so a test that counts them after
    // a later step has to clear them first.
    void update(browse_page_message&& message) {
        page.update(
            &changes, &effects, [this](browse_page_message&& m) { posted.push_back(std::move(m)); },
            std::move(message));
    }
};

std::string numbered_lines(int count, int changed_line = 0) {
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += (i == changed_line ? "changed " : "line ") + std::to_string(i) + "\n";
    return text;
}

// A page holding real lexed diffs of 30-line files in which line 6 changed.
struct lexed_fixture : view_fixture {
    // Must stay declared before symbols, whose initialiser calls it; members are built in the
    // order they are declared.
    lexed_test::plain_environment environment;
    std::unique_ptr<symbol_index_settings> symbols = environment.make_symbol_settings();
    // What the tab installs: the lexed library builds the lines the page asks for.
    lexed_diff_display display;

    // The page and the display keep plain pointers to members of this fixture, so the fixture has
    // to stay where it was built and must not be copied or moved.
    lexed_fixture() {
        display.use_symbol_settings(symbols.get());
        page.diff_display = &display;
    }

    // Builds a real lexed diff and queues it; the page learns of it only when deliver runs. Two
    // calls with the default bytes give keys with the same ids that differ by path alone, which
    // the full context test relies on.
    file_diff_key add_diff(const std::string& path, uint8_t old_byte = 1, uint8_t new_byte = 2) {
        auto lexed = std::make_shared<lexed_diff>();
        build_file_diff(*lexed, substring(numbered_lines(30)), encoding_utf8,
                        substring(numbered_lines(30, 6)), encoding_utf8, environment.syntax,
                        ostrel::newline_normalisation::none, false, 0, 0, false, diff_limit_none);
        // The lexed diff is held through a shared file_diff, the form in which a delivery carries
        // it to the page.
        auto shared = std::make_shared<file_diff>();
        shared->diff = lexed;
        file_diff_key key;
        key.old_path = key.new_path = path;
        key.old_id = id_of(old_byte);
        key.new_id = id_of(new_byte);
        deliveries.emplace_back(key, shared);
        return key;
    }
    // Sends a copy of the whole queue in one message. The queue is not emptied, so a second call
    // would deliver the earlier diffs again.
    void deliver() { update(browse_messages::deliver_file_diffs{deliveries}); }
    // Goes through the page on each call instead of keeping the diff that add_diff built, so a
    // test reads what the page holds now. The index is the position in the page's list; the tests
    // count on it following the order of the add_diff calls.
    lexed_diff& lexed(size_t i) { return *page.file_diffs[i].diff->diff; }

    std::vector<file_diff_delivery> deliveries;
};

// Two rules are checked on one small graph: a delivered commit names a summary only where the name
// is missing, and a changed-file count is taken only from the diff against the first parent, or
// from the diff against nothing for a root.
TEST(file_view_updates, deliveries_name_summaries_and_count_files_only_against_the_first_parent) {
    view_fixture f;
    // merge (0x31) of first parent 0x32 and second parent 0x33; 0x33 is a root.
    commit_summary* merge;
    commit_summary* root;
    {
        // The lock is held for this block only and is released before the first update. The
        // summary pointers are read long after it, so the test depends on the graph keeping its
        // summaries in place.
        const locked_graph graph = f.page.lock_graph();
        merge = graph.get_or_add_commit(id_of(0x31));
        commit_summary* first = graph.get_or_add_commit(id_of(0x32));
        root = graph.get_or_add_commit(id_of(0x33));
        const ostrel::object_id parents[] = {id_of(0x32), id_of(0x33)};
        // No parents and no subject: the missing subject is what the delivery below may fill in,
        // and the missing parents make a diff against the null id count for this commit.
        graph.fill_commit(root, {}, nullptr, 0, nullptr);
        // Passes the tail of the parents array, so 0x32 gets 0x33 as its single parent.
        graph.fill_commit(first, {}, &parents[1], 1, nullptr);
        const substring kept("already named");
        // The order of the parents matters: 0x32 comes first, so only a diff from 0x32 to 0x31 may
        // set the merge's file count.
        graph.fill_commit(merge, {}, parents, 2, &kept);
    }
    auto loaded = [](uint8_t id, std::string message) {
        auto c = std::make_shared<commit>();
        c->id = id_of(id);
        c->message = std::move(message);
        return commit_handle(c);
    };
    // The three commits cover a summary that has a subject, one that lacks it and an id the graph
    // does not hold. All three are kept by the page, but only the root is named, with the first
    // line of its message.
    f.update(
        browse_messages::deliver_commits{{loaded(0x31, "other\nbody"), loaded(0x33, "Root commit\n\nbody"),
                                          loaded(0x44, "not in the graph")}});
    EXPECT_EQ(f.page.commits.size(), 3u);
    EXPECT_STREQ(merge->subject, "already named");
    EXPECT_STREQ(root->subject, "Root commit");

    // An old_id of 0 becomes the null object id, the old side of a root's diff. The entries are
    // named f0, f1 and so on, and only their number matters here.
    auto diff = [](uint8_t old_id, uint8_t new_id, size_t files) {
        tree_diff_delivery d;
        d.key = {old_id ? id_of(old_id) : ostrel::object_id{}, id_of(new_id)};
        std::vector<ostrel::diff_summary_entry> entries;
        for (size_t i = 0; i < files; ++i)
            entries.push_back(changed_file("f" + std::to_string(i)));
        d.entries = std::make_shared<const std::vector<ostrel::diff_summary_entry>>(std::move(entries));
        return d;
    };
    // Both diffs come in one delivery, and each is judged by its own key: 0x33 is the merge's
    // second parent, so its 5 files are not counted and the merge stays at -1, while the root
    // takes its 2.
    f.update(browse_messages::deliver_tree_diffs{{diff(0x33, 0x31, 5), diff(0, 0x33, 2)}});
    EXPECT_EQ(merge->file_count, -1) << "a diff against the second parent says nothing";
    EXPECT_EQ(root->file_count, 2);
    // The old side is now the first parent, so the 4 files become the merge's count.
    f.update(browse_messages::deliver_tree_diffs{{diff(0x32, 0x31, 4)}});
    EXPECT_EQ(merge->file_count, 4);
    ASSERT_EQ(f.page.tree_diffs.size(), 1u) << "each delivery replaces the last";
    EXPECT_TRUE(f.page.tree_diffs[0].matched_entries.empty()) << "outside a search nothing is matched";
}

// A row placed from a commit-graph file has no details until a reader gives them: the commit
// read for the visible rows does, once, and never replaces details already there.
TEST(file_view_updates, delivered_commits_give_nodes_their_missing_details_once) {
    view_fixture f;
    commit_summary* placed;
    commit_summary* parsed;
    {
        const locked_graph graph = f.page.lock_graph();
        placed = graph.get_or_add_commit(id_of(0x51));
        // Only the ordering time and the parents are set, so this node has no author and
        // has_details is false until a commit is delivered.
        graph.fill_structure(placed, ostrel::pack_time(1600000000, 0), nullptr, 0);
        parsed = graph.get_or_add_commit(id_of(0x52));
        // The second node gets a full set of details that differ from those in the delivered
        // commit, so an overwrite would show in its name and in its times.
        commit_fields fields;
        fields.author = graph.intern_author("Kept", "kept@example.com");
        fields.author_time = ostrel::pack_time(1500000000, 60);
        fields.commit_time = ostrel::pack_time(1600000000, 60);
        graph.fill_commit(parsed, fields, nullptr, 0, nullptr);
    }
    EXPECT_FALSE(placed->has_details());
    // The author and committer times carry different second parts, -300 and 330, so mixing up the
    // two would be noticed.
    auto loaded = [](uint8_t id) {
        auto c = std::make_shared<commit>();
        c->id = id_of(id);
        c->message = "subject\n";
        c->author_name = "Ann";
        c->author_email = "ann@example.com";
        c->author_time = ostrel::pack_time(1500000123, -300);
        c->committer_time = ostrel::pack_time(1600000000, 330);
        return commit_handle(c);
    };
    f.update(browse_messages::deliver_commits{{loaded(0x51), loaded(0x52)}});
    // The lock is taken again because the authors table belongs to the graph; a summary's author
    // is an index into that table.
    const locked_graph graph = f.page.lock_graph();
    const auto& authors = graph.authors();
    ASSERT_TRUE(placed->has_details());
    EXPECT_STREQ(authors[placed->author].name, "Ann");
    EXPECT_STREQ(authors[placed->author].email, "ann@example.com");
    EXPECT_EQ(placed->author_time, ostrel::pack_time(1500000123, -300));
    // The delivered 330 is reported by committer_time, while commit_time below keeps the 0 given
    // by fill_structure. The two are stored apart, so filling in details does not disturb the
    // value used for ordering.
    EXPECT_EQ(placed->committer_time(), ostrel::pack_time(1600000000, 330));
    EXPECT_EQ(placed->commit_time, ostrel::pack_time(1600000000, 0)) << "the ordering's value stays";
    EXPECT_STREQ(authors[parsed->author].name, "Kept");
    // The delivered commit says 330 for this node too, but 60 was already there and stays.
    EXPECT_EQ(parsed->committer_time(), ostrel::pack_time(1600000000, 60));
}

TEST(file_view_updates, the_collapse_map_forgets_its_oldest_key_only_to_make_room) {
    view_fixture f;
    const size_t limit = browse_page::max_collapsed_files;
    // Each key is new and open by default, so one toggle records it as collapsed, and the loop
    // ends with the map exactly full.
    for (size_t i = 0; i < limit; ++i)
        f.page.toggle_file_collapsed("key" + std::to_string(i), false);
    EXPECT_TRUE(f.page.is_file_collapsed("key0", false));
    // Flipping a known key adds no entry, so nothing has to go. It does not make the key any
    // younger either: key0 is still the first to be dropped below.
    f.update(browse_messages::toggle_file_collapsed{"key0", false});
    EXPECT_FALSE(f.page.is_file_collapsed("key0", false)) << "a known key flips even at the limit";
    EXPECT_EQ(f.page.file_expansion.size(), limit);

    // The default here is collapsed, so the first toggle opens the file. The key is new and the
    // map is full, so one entry must leave before it can be added.
    f.update(browse_messages::toggle_file_collapsed{"new", true});
    EXPECT_FALSE(f.page.is_file_collapsed("new", true));
    EXPECT_EQ(f.page.file_expansion.size(), limit);
    EXPECT_EQ(f.page.file_expansion.count("key0"), 0u) << "the first key toggled went";
    EXPECT_TRUE(f.page.is_file_collapsed("key1", false));
    // key0 is a new key again: it flips from its default of open to collapsed, and making room for
    // it costs the next oldest, key1.
    f.page.toggle_file_collapsed("key0", false);
    EXPECT_TRUE(f.page.is_file_collapsed("key0", false)) << "a forgotten key starts again from its default";
    EXPECT_EQ(f.page.file_expansion.count("key1"), 0u);
}

TEST(file_view_updates, expand_all_closes_every_open_file_and_the_untracked_rows_first) {
    view_fixture f;
    f.page.modified_files = {working_file("a", true), working_file("b", true), working_file("c", true)};
    f.page.untracked_files = {working_file("u1", false), working_file("u2", false)};
    f.page.show_untracked_files = true;
    // With b and c collapsed and a still open, the section is mixed. One open file is enough for
    // the next toggle to close all of them rather than flip each one.
    f.page.toggle_file_collapsed(modified_file_key("b"), false);
    f.page.toggle_file_collapsed(modified_file_key("c"), false);

    auto collapsed = [&](const char* path) {
        return f.page.is_file_collapsed(modified_file_key(path), false);
    };
    f.update(browse_messages::toggle_section_files{section_modified, false});
    EXPECT_TRUE(collapsed("a") && collapsed("b") && collapsed("c"));
    EXPECT_FALSE(f.page.show_untracked_files);
    // A list_change reads as row, rows removed, rows added: both untracked rows leave from row 0.
    EXPECT_EQ(f.changes.list(change_list::untracked_files),
              (std::vector<list_change>{{0, 2, 0, row_animation::none}}));

    // The records pile up, so the earlier removal has to go before the list can be checked for
    // being empty.
    f.changes.clear();
    // Every file is closed now, so the same message opens them all.
    f.update(browse_messages::toggle_section_files{section_modified, false});
    EXPECT_TRUE(!collapsed("a") && !collapsed("b") && !collapsed("c"));
    EXPECT_FALSE(f.page.show_untracked_files) << "files were collected, so the untracked rows stay hidden";
    EXPECT_TRUE(f.changes.list(change_list::untracked_files).empty());

    // Nothing to collect: the untracked rows are what opens.
    f.page.modified_files.clear();
    f.update(browse_messages::toggle_working_files{});
    EXPECT_TRUE(f.page.show_untracked_files);
    // The two untracked rows come back at row 0, the reverse of the record made when they were
    // hidden.
    EXPECT_EQ(f.changes.list(change_list::untracked_files),
              (std::vector<list_change>{{0, 0, 2, row_animation::none}}));
    f.update(browse_messages::toggle_untracked_files{});
    EXPECT_FALSE(f.page.show_untracked_files);
}

TEST(file_view_updates, the_commit_section_starts_deleted_files_collapsed_unless_its_flag_collapses_all) {
    view_fixture f;
    f.make_history(2);
    f.select_rows(0, 1);
    ostrel::diff_summary_entry deleted = changed_file("gone");
    // An entry without a new id is a deleted file, which is what makes it start collapsed in this
    // section.
    deleted.new_id = {};
    f.deliver_tree_diff({changed_file("kept"), deleted});
    // The keys start with a prefix made from the ids of both selected rows, so they must be built
    // for this same selection to find what the page recorded.
    const std::string prefix = commit_file_key_prefix(f.row_id(0), f.row_id(1));
    auto key = [&](const ostrel::diff_summary_entry& e) { return commit_file_key(prefix, e); };

    // "kept" is open by default: all open files close; "gone" is already closed and stays so.
    f.update(browse_messages::toggle_section_files{section_commit_changes, false});
    EXPECT_TRUE(f.page.is_file_collapsed(key(changed_file("kept")), false));
    // Reading the collapsed state could not tell a record from a default, so the map itself is
    // checked: the toggle wrote nothing for the file that was already closed.
    EXPECT_EQ(f.page.file_expansion.count(key(deleted)), 0u);
    // Everything closed now: all open, the deleted file too.
    f.update(browse_messages::toggle_section_files{section_commit_changes, false});
    EXPECT_FALSE(f.page.is_file_collapsed(key(changed_file("kept")), false));
    // Asked with a default of collapsed, so an answer of open can only come from a record the
    // toggle wrote.
    EXPECT_FALSE(f.page.is_file_collapsed(key(deleted), true));
}

TEST(file_view_updates, hunk_context_grows_within_the_lines_there_are_and_never_below_three) {
    struct context_case {
        const char* what;
        int64_t hunk;
        int32_t lines;
        bool above;
        uint64_t before, after; // the hunk's context afterwards
        bool rebuilt;
    };
    // Line 6 of 30 changed (0-based 5): five lines above it, 24 below, three of each shown at first.
    const context_case cases[] = {
        {"ten more above where five exist", 0, 10, true, 5, 3, true},
        {"one more above", 0, 1, true, 4, 3, true},
        {"fewer lines never shrink it", 0, -2, true, 3, 3, true},
        {"all below", 0, 100, false, 3, 24, true},
        {"a hunk that does not exist", 1, 5, true, 3, 3, false},
        {"a negative hunk index", -1, 5, true, 3, 3, false},
    };
    for (const context_case& c : cases) {
        SCOPED_TRACE(c.what);
        lexed_fixture f;
        const file_diff_key key = f.add_diff("file.txt");
        f.deliver();
        ASSERT_EQ(f.lexed(0).hunks.size(), 1u);
        // The lines asked for are added to the three shown at first, then held within the limits:
        // 3 + 10 above is 13, cut to the 5 that exist; 3 - 2 is 1, raised to 3; 3 + 100 below is
        // cut to 30 - 6 = 24.
        f.update(browse_messages::expand_hunk_context{key, c.hunk, c.lines, c.above});
        const diff_display_hunk& hunk = f.lexed(0).hunks[0];
        EXPECT_EQ(hunk.context_before, c.before);
        EXPECT_EQ(hunk.context_after, c.after);
        // The revision goes up by one for a hunk that exists, even when its context comes out
        // unchanged as with -2 lines; a wrong hunk index leaves it at 0.
        EXPECT_EQ(f.page.file_diffs[0].revision, c.rebuilt ? 1u : 0u);
        ASSERT_EQ(f.lexed(0).inline_blocks.size(), 1u);
        // Line numbers count from 0, so the changed line is 5 and a context of 3 before it starts
        // the box at 2, a context of 5 at 0.
        const std::vector<int32_t>& numbers = f.lexed(0).inline_blocks[0].new_line_numbers;
        EXPECT_EQ(numbers.front(), int32_t(5 - c.before)) << "the box starts where its context does";
    }
}

TEST(file_view_updates, view_changes_of_a_diff_that_is_not_loaded_skip_the_after_step) {
    lexed_fixture f;
    const file_diff_key key = f.add_diff("file.txt");
    f.deliver();
    // An entry still waiting for its diff sits beside the loaded one, so the updates below also
    // have to cope with an entry that has nothing to rebuild.
    f.page.file_diffs.push_back({});
    f.page.file_diffs.back().state = loaded_file_diff::load_state::waiting;
    f.page.ignore_diff_white_space = true; // the after-step would rebuild the loaded diff
    file_diff_key other = key;
    // Only the paths differ while both ids stay the same, so a lookup that compared ids alone
    // would find the loaded diff and fail the test.
    other.new_path = other.old_path = "elsewhere.txt";
    f.update(browse_messages::expand_hunk_context{other, 0, 5, true});
    f.update(browse_messages::toggle_full_context{"elsewhere.txt", key.old_id, key.new_id});
    EXPECT_EQ(f.page.file_diffs[0].revision, 0u);
    EXPECT_FALSE(f.lexed(0).ignore_whitespace);
    // This message has nothing to do with diffs, yet its update does run the after-step, which
    // sees that the loaded diff does not match the page's white space setting and rebuilds it.
    f.update(browse_messages::toggle_untracked_files{});
    EXPECT_TRUE(f.lexed(0).ignore_whitespace);
    EXPECT_EQ(f.page.file_diffs[0].revision, 1u);
    EXPECT_TRUE(f.page.file_diffs[0].ignore_whitespace);
}

TEST(file_view_updates, full_context_flips_the_named_file_only_and_is_remembered_by_path) {
    lexed_fixture f;
    const file_diff_key a = f.add_diff("a.txt");
    f.add_diff("b.txt"); // the same change to a copy: the same ids
    f.deliver();
    auto rows = [&](size_t i) { return f.lexed(i).inline_blocks.at(0).new_line_numbers.size(); };
    // Both files hold the same change, so the count read from the untouched second file serves as
    // the expected value for either one.
    const size_t hunk_rows = rows(1);

    f.update(browse_messages::toggle_full_context{"a.txt", a.old_id, a.new_id});
    EXPECT_TRUE(f.lexed(0).entire_file);
    EXPECT_FALSE(f.lexed(1).entire_file);
    EXPECT_EQ(rows(0), 32u) << "30 lines, the deleted one and the empty row after the last line end";
    EXPECT_EQ(rows(1), hunk_rows);
    EXPECT_EQ(f.page.full_context_files, (std::set<std::string>{"a.txt"}));
    EXPECT_EQ(f.page.file_diffs[0].revision, 1u);

    // The second toggle has to undo both things: the rows in the diff and the path remembered for
    // later.
    f.update(browse_messages::toggle_full_context{"a.txt", a.old_id, a.new_id});
    EXPECT_FALSE(f.lexed(0).entire_file);
    EXPECT_EQ(rows(0), hunk_rows);
    EXPECT_TRUE(f.page.full_context_files.empty());

    // A new selection forgets the per-selection state.
    f.page.full_context_files = {"a.txt"};
    f.page.load_anyway_files = {"k"};
    f.update(browse_messages::set_image_diff_state{"p.png", {image_diff_onion_skin, 5, 6}});
    f.make_history(2);
    // Called directly rather than by a message. The history made just above gives the selection
    // rows to refer to.
    set_selection(f.page, index_set({{0, 1}}));
    EXPECT_TRUE(f.page.full_context_files.empty());
    EXPECT_TRUE(f.page.load_anyway_files.empty());
    EXPECT_EQ(f.page.image_diff_state.lookup("p.png"), (image_diff_lookup{image_diff_onion_skin, 0, 0}))
        << "the records go, the user's style stays";
}

TEST(file_view_updates, image_diff_messages_override_the_setting_as_the_user_chose) {
    view_fixture f;
    f.update(browse_messages::load_settings{value::object{{"image_diff_style", value("onion-skin")}}});
    // The setting says onion skin, so one toggle moves to side by side and from then on the user's
    // choice counts instead of the setting.
    f.update(browse_messages::toggle_image_diff_style{});
    EXPECT_EQ(f.page.image_diff_state.effective_style(), image_diff_side_by_side);
    f.update(browse_messages::set_image_diff_state{"a.png", {image_diff_onion_skin, 2, 9}});
    // The chosen style equals the setting again, but it still counts as the user's own choice.
    EXPECT_TRUE(f.page.image_diff_state.overridden());
    EXPECT_EQ(f.page.image_diff_state.lookup("a.png"), (image_diff_lookup{image_diff_onion_skin, 2, 9}));
}

TEST(file_view_updates, the_files_filter_shows_focuses_and_narrows_the_lists) {
    view_fixture f;
    f.page.modified_files = {working_file("src/a.cpp", true), working_file("doc/b.md", true)};
    // The files were put on the page by hand, so the table of contents has to be told of them as
    // well.
    f.page.table_of_contents.set_modified_files(f.page.modified_files, f.changes, row_animation::none);
    auto shown = [&] { return f.page.table_of_contents.visible_entries(section_modified).size(); };
    f.update(browse_messages::set_files_filter{"src"});
    EXPECT_EQ(shown(), 2u) << "a hidden filter narrows nothing";
    f.update(browse_messages::toggle_files_filter{});
    EXPECT_TRUE(f.page.table_of_contents.filter_visible);
    EXPECT_EQ(shown(), 1u);
    ASSERT_EQ(f.posted.size(), 1u);
    // Showing the filter only posts a message; the focus effect appears once that message is
    // handled. The single effect counted next shows that the toggle itself produced none.
    f.update(std::move(f.posted[0]));
    ASSERT_EQ(f.effects.size(), 1u);
    const auto& effect = std::get<control_effect>(f.effects[0].payload);
    EXPECT_EQ(effect.target, page_control::table_of_contents_filter);
    ASSERT_EQ(effect.selection.size(), 1u);
    EXPECT_EQ(effect.selection[0], (text_selection_range{0, 3})) << "the whole filter text is selected";

    f.effects.clear();
    f.posted.clear();
    // Hiding brings both files back although the filter text is still there, and it posts no focus
    // message.
    f.update(browse_messages::toggle_files_filter{});
    EXPECT_FALSE(f.page.table_of_contents.filter_visible);
    EXPECT_EQ(shown(), 2u);
    EXPECT_TRUE(f.posted.empty());
    f.update(browse_messages::focus_files_filter{});
    EXPECT_TRUE(f.effects.empty()) << "a hidden filter takes no focus";
}

TEST(file_view_updates, a_search_keeps_the_files_its_file_terms_name) {
    struct search_case {
        const char* query;
        std::vector<std::string> kept;
    };
    std::vector<ostrel::diff_summary_entry> files;
    // Seventy files pass the 64 that the bits of matched_entries can stand for, so the list of
    // further matches is needed too.
    for (int i = 0; i < 70; ++i)
        files.push_back(changed_file("f" + std::to_string(i) + ".txt"));
    files[1] = changed_file("src/one.cpp");
    files[2] = changed_file("src/two.h");
    files[66] = changed_file("late.cpp");
    filter_commit_data match;
    match.path = "src/two.h";
    // Bit 2 stands for files[2], which is src/two.h.
    match.matched_entries = uint64_t(1) << 2;
    // The files from 64 on are kept apart: 70 - 64 = 6 flags, where flag 2 stands for files[66],
    // late.cpp.
    match.more_matched_entries.assign(6, false);
    match.more_matched_entries[66 - 64] = true;

    const search_case cases[] = {
        {"path:*.cpp", {"src/one.cpp", "late.cpp"}},
        {"fix and path:*.cpp", {"src/one.cpp", "late.cpp"}},
        {"path:*.cpp or path:*.h", {"src/one.cpp", "src/two.h", "late.cpp"}},
        {"contents:x", {"src/two.h", "late.cpp"}},
        {"file:src/two.h", {"src/two.h"}},
        {"path:*.cpp and contents:x", {"src/one.cpp", "src/two.h", "late.cpp"}},
    };
    // Path terms are tested on the names, while contents terms take the files flagged in the match
    // data. Terms joined by "and" still add their files together: the last case keeps one.cpp for
    // its path, two.h for its contents and late.cpp for both. A plain word like "fix" adds
    // nothing.
    for (const search_case& c : cases) {
        SCOPED_TRACE(c.query);
        view_fixture f;
        f.make_history(2);
        f.select_rows(0, 1);
        f.deliver_tree_diff(files);
        // Sets up by hand what a search would leave: the rows, the data and the index must agree,
        // here with the first row's id leading to entry 0.
        f.page.search_matches = {f.page.history.rows[0]};
        f.page.search_match_data = {match};
        f.page.search_match_index.insert(f.row_id(0), 0);
        f.page.filter_query = c.query;
        f.page.mode = ui_mode::search;
        // The mode was assigned directly, so the matching has to be started here.
        update_search_file_matches(f.page);
        std::vector<std::string> kept;
        for (const auto& entry : f.page.tree_diffs[0].matched_entries)
            kept.push_back(entry.new_path);
        // The order is compared as well: files are kept in the order of the diff, not in that of
        // the query's terms.
        EXPECT_EQ(kept, c.kept);
    }

    // Terms that say nothing about files keep every file, and leaving the search clears the lists.
    view_fixture f;
    f.make_history(2);
    f.select_rows(0, 1);
    f.deliver_tree_diff(files);
    f.page.filter_query = "author:ann";
    f.page.mode = ui_mode::search;
    update_search_file_matches(f.page);
    EXPECT_EQ(f.page.tree_diffs[0].matched_entries.size(), files.size());
    // Going through set_mode is what clears the matches; an empty list is the state outside a
    // search.
    set_mode(f.page, ui_mode::history, false, f.changes);
    EXPECT_TRUE(f.page.tree_diffs[0].matched_entries.empty());
}

} // namespace
