// The saved page state as JSON, and the list of used commit messages.
#include "corvane/browse/model/browse_page.h"

#include "core/text/inline_buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The comparisons below are on exact text, so they depend on the writer's spacing after ':' and
// ',' as well as on its key order.
std::string json_of(const value::object& object) {
    inline_buffer out;
    value(object).write_json(out);
    return out.str();
}

std::string saved_layout(const browse_page& page) {
    value::object state;
    page.save_layout_state(state);
    return json_of(state);
}

// save_state writes the layout keys too, so this text holds what saved_layout gives plus the keys
// for messages, filters, refs, commits and search.
std::string saved(const browse_page& page) {
    value::object state;
    page.save_state(state);
    return json_of(state);
}

// The name is taken by value and moved into the result, so the ref owns its text and can stay in a
// table after the caller's string is gone.
ostrel::owning_parsed_ref ref(ostrel::ref_kind kind, std::string name) {
    return {kind, std::move(name)};
}

// Keys come out in byte order.
constexpr const char* default_layout =
    "{\"locations_tab_selected\": false, \"show_untracked_files\": false,"
    " \"side_bar_visible\": true, \"table_of_contents_tab_selected\": false,"
    " \"table_of_contents_tree_mode\": false}";

TEST(browse_page_save_test, a_new_page_saves_its_defaults) {
    browse_page page;
    EXPECT_EQ(saved_layout(page), default_layout);
    // The two lists are written even when empty, as [] for the messages and inside "search" for
    // the history. An empty commit message, filter or ref table gives no key at all.
    EXPECT_EQ(saved(page), "{\"locations_tab_selected\": false, \"previous_commit_messages\": [],"
                           " \"search\": {\"history\": []}, \"show_untracked_files\": false,"
                           " \"side_bar_visible\": true, \"table_of_contents_tab_selected\": false,"
                           " \"table_of_contents_tree_mode\": false}");
}

TEST(browse_page_save_test, layout_keys_follow_the_side_bar_and_the_reported_states) {
    browse_page page;
    // Both tab flags are derived from this one value, so they can't both be true in saved text,
    // though restoring has to cope with that.
    page.side_bar_tab = side_bar_tab_kind::table_of_contents;
    page.side_bar_visible = false;
    page.show_untracked_files = true;
    page.toc_mode = true;
    // These two values are written out as they stand, under "sidebar" and "command_history". A
    // page on which they were not set has neither key, as the default layout shows.
    page.side_bar_state = value(value::object{{"width", value(240)}});
    page.command_history_state = value(value::array{value(1), value(2)});
    EXPECT_EQ(saved_layout(page), "{\"command_history\": [1, 2], \"locations_tab_selected\": false,"
                                  " \"show_untracked_files\": true, \"side_bar_visible\": false,"
                                  " \"sidebar\": {\"width\": 240}, \"table_of_contents_tab_selected\": true,"
                                  " \"table_of_contents_tree_mode\": true}");
    page.side_bar_tab = side_bar_tab_kind::locations;
    EXPECT_NE(saved_layout(page).find("\"locations_tab_selected\": true"), std::string::npos);
    EXPECT_NE(saved_layout(page).find("\"table_of_contents_tab_selected\": false"), std::string::npos);
}

TEST(browse_page_save_test, white_space_is_saved_only_when_the_page_departs_from_the_setting) {
    struct row {
        bool setting;
        bool page;
        const char* expected; // null: the key is absent
    };
    // When the two differ, the page's value is the one written: setting true and page false gives
    // false. When they agree the key is left out, so the saved state does not pin a value that the
    // setting already supplies.
    const row rows[] = {
        {false, false, nullptr},
        {true, true, nullptr},
        {false, true, "\"ignore_diff_white_space\": true"},
        {true, false, "\"ignore_diff_white_space\": false"},
    };
    for (const row& r : rows) {
        browse_page page;
        page.ignore_diff_white_space_default = r.setting;
        page.ignore_diff_white_space = r.page;
        const std::string text = saved_layout(page);
        if (r.expected)
            EXPECT_NE(text.find(r.expected), std::string::npos) << text;
        else
            EXPECT_EQ(text.find("ignore_diff_white_space"), std::string::npos) << text;
    }
}

TEST(browse_page_save_test, a_commit_message_is_saved_unless_it_is_the_merge_message_or_the_template) {
    struct row {
        const char* message;
        const char* merge_message;
        const char* commit_template;
        bool saved;
    };
    // The comparison is with the whole text. The template with its final newline is not saved, but
    // the same text with "more" after that newline is a message of the user's own and is saved.
    const row rows[] = {
        {"Fix the parser", "", "", true},
        {"", "", "", false},
        {"Merge branch 'x'", "Merge branch 'x'", "", false},
        {"Subject\n\nBody\n", "", "Subject\n\nBody\n", false},
        {"Subject\n\nBody\nmore", "", "Subject\n\nBody\n", true},
    };
    for (const row& r : rows) {
        browse_page page;
        page.commit_message = r.message;
        page.merge_message = r.merge_message;
        page.commit_template = r.commit_template;
        value::object state;
        page.save_state(state);
        const auto found = state.find("commit_message");
        // This must be an ASSERT: if the key were missing where it is expected, going on would
        // dereference the end iterator below.
        ASSERT_EQ(found != state.end(), r.saved) << r.message;
        if (r.saved)
            EXPECT_EQ(found->second.string_value(), r.message);
    }
}

TEST(browse_page_save_test, the_full_state_golden) {
    browse_page page;
    page.refs_filter_visible = true;
    page.refs_filter = "feat";
    page.commit_message = "WIP";
    page.previous_commit_messages = {"one", "two"};
    // Whole refs and prefixes live in two tables but are saved together under "excluded_refs". An
    // entry whose flag is false is written as well, as for v1.0, rather than dropped.
    page.excluded_refs.insert(ref(ostrel::ref_kind::local_branch, "topic"), true);
    page.excluded_refs.insert(ref(ostrel::ref_kind::tag, "v1.0"), false);
    page.excluded_ref_prefixes.insert(ref(ostrel::ref_kind::remote_branch, "origin/"), true);
    page.excluded_ref_prefixes.insert(ref(ostrel::ref_kind::tag, ""), true);
    page.expanded_refs.insert(std::string("refs/heads/feature"), true);
    ostrel::object_id merge;
    // Each byte gives the two hex digits "ab", so the saved key is "ab" twenty times over, 40
    // digits.
    merge.bytes.fill(0xab);
    {
        // The expansion table is keyed by the graph's commit, not by its id, so the commit has to
        // be obtained through the locked graph first. The block ends the life of that lock object
        // before the page is saved.
        const locked_graph graph = page.lock_graph();
        page.history.merge_expansion[graph.get_or_add_commit(merge)] = true;
    }
    // The history is saved newest first, so "author:me" comes before "file:a.c". The entry of
    // 65536 characters between them is not in the expected text.
    for (const std::string& entry :
         {std::string("file:a.c"), std::string(65536, 'x'), std::string("author:me")}) {
        page.search_input.set_text(entry);
        page.search_input.submit();
    }
    page.table_of_contents.filter_visible = true;
    page.table_of_contents.filter = "src";
    // Prefix entries keep their trailing '/'; a whole kind is its bare prefix.
    EXPECT_EQ(saved(page),
              "{\"commit_message\": \"WIP\","
              " \"excluded_refs\": {\"refs/heads/topic\": true, \"refs/remotes/origin/\": true,"
              " \"refs/tags/\": true, \"refs/tags/v1.0\": false},"
              " \"expanded_commits\": {\"abababababababababababababababababababab\": true},"
              " \"expanded_refs\": {\"refs/heads/feature\": true}, \"locations_tab_selected\": false,"
              " \"previous_commit_messages\": [\"one\", \"two\"], \"refs_filter\": \"feat\","
              " \"refs_filter_visible\": true, \"search\": {\"history\": [\"author:me\", \"file:a.c\"]},"
              " \"show_untracked_files\": false, \"side_bar_visible\": true,"
              " \"table_of_contents_filter\": \"src\", \"table_of_contents_filter_visible\": true,"
              " \"table_of_contents_tab_selected\": false, \"table_of_contents_tree_mode\": false}");
}

TEST(browse_page_save_test, expanded_refs_keep_only_existing_rows_once_the_repository_is_loaded) {
    browse_page page;
    // Keys as the location bar posts them: the section's prefix and the row's path, folders
    // without their trailing '/', headings as the bare prefix.
    for (const auto& [key, flag] :
         std::vector<std::pair<std::string, bool>>{{"refs/heads/feature", true},
                                                   {"refs/remotes/origin", false},
                                                   {"refs/heads/gone", true},
                                                   {"refs/heads/feature/login", false},
                                                   {"refs/heads", false},
                                                   {"refs/tags", true},
                                                   {"submodules", true}})
        page.expanded_refs.insert(key, flag);

    // With the repository not yet loaded there are no rows to judge by, so all seven keys are
    // kept. Dropping them at this point would lose the restored state of a page that is saved
    // early.
    value::object before;
    page.save_state(before);
    EXPECT_EQ(json_of(before.at("expanded_refs").members()),
              "{\"refs/heads\": false, \"refs/heads/feature\": true, \"refs/heads/feature/login\": false,"
              " \"refs/heads/gone\": true, \"refs/remotes/origin\": false, \"refs/tags\": true,"
              " \"submodules\": true}");

    page.repository_loaded = true;
    // Row paths carry a trailing '/' on folders and the keys don't: "feature/" matches
    // "refs/heads/feature". No row is named "gone", so that key is the one of the seven that
    // disappears. The headings "refs/heads", "refs/tags" and "submodules" stay although no row
    // stands for them.
    page.local_branch_rows.set_rows({{"feature/", 0, true}, {"feature/login", 1, false}, {"main", 0, false}});
    page.remote_rows.set_rows({{"origin/", 0, true}});
    value::object after;
    page.save_state(after);
    EXPECT_EQ(json_of(after.at("expanded_refs").members()),
              "{\"refs/heads\": false, \"refs/heads/feature\": true, \"refs/heads/feature/login\": false,"
              " \"refs/remotes/origin\": false, \"refs/tags\": true, \"submodules\": true}");

    // No row with an entry: the key is left out.
    page.expanded_refs.clear();
    // The only entry left has no row, so filtering empties the object, and the key is then omitted
    // instead of being written as {}.
    page.expanded_refs.insert(std::string("refs/heads/gone"), true);
    value::object none;
    page.save_state(none);
    EXPECT_EQ(none.count("expanded_refs"), 0u);
}

TEST(browse_page_save_test, remembered_commit_messages) {
    struct row {
        std::vector<std::string> before;
        std::string message;
        std::vector<std::string> after;
    };
    const std::vector<std::string> ten = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    // The newest message is last and the limit is ten. An empty message changes nothing. A
    // repeated one is removed wherever it occurs and then appended: "a", "b", "a" with "a" gives
    // "b", "a". Adding "10" to a full list drops "0", while adding "4" only moves it to the end.
    // The eleven restored entries plus "9" make twelve, so the two oldest go.
    const row rows[] = {
        {{}, "first", {"first"}},
        {{"a", "b"}, "", {"a", "b"}},
        {{"a", "b", "c"}, "a", {"b", "c", "a"}},
        {{"a", "b", "a"}, "a", {"b", "a"}},
        {ten, "10", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
        {ten, "4", {"0", "1", "2", "3", "5", "6", "7", "8", "9", "4"}},
        // A longer list restored from saved state keeps its newest ten.
        {{"a", "b", "0", "1", "2", "3", "4", "5", "6", "7", "8"},
         "9",
         {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}},
    };
    for (const row& r : rows) {
        browse_page page;
        page.previous_commit_messages = r.before;
        page.remember_commit_message(r.message);
        EXPECT_EQ(page.previous_commit_messages, r.after) << r.message;
    }
}

TEST(browse_page_save_test, ref_tables_find_a_parsed_ref_by_its_owning_copy) {
    browse_page page;
    page.excluded_refs.insert(ref(ostrel::ref_kind::local_branch, "main"), true);
    // The table stores owning refs but is searched with the result of parse_ref, so both forms
    // must compare as equal for the same kind and name.
    EXPECT_NE(page.excluded_refs.find(ostrel::parse_ref("refs/heads/main")), nullptr);
    // Kind and full name both count: a tag called main is another key, and "mai" does not match as
    // the beginning of "main".
    EXPECT_EQ(page.excluded_refs.find(ostrel::parse_ref("refs/tags/main")), nullptr);
    EXPECT_EQ(page.excluded_refs.find(ostrel::parse_ref("refs/heads/mai")), nullptr);
}

} // namespace
