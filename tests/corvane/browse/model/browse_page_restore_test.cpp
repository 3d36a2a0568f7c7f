// Restoring a page's saved state and reading its settings: which key wins, what is skipped.
#include "core/json/json_reader.h"
#include "corvane/browse/model/browse_page.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Text that fails to parse fails the expectation but still returns an empty object, so the calling
// test runs on. Valid JSON whose root is not an object also becomes an empty object, without any
// failure: a case written as an array would behave like {}.
value::object parsed(const std::string& json) {
    json_parse_result v = parse_json(substring(json));
    EXPECT_TRUE(v.ok()) << json;
    return v.ok() && v.document.is_object() ? v.document.members() : value::object{};
}

TEST(browse_page_restore, saved_keys_are_read_in_order_and_wrong_types_skipped) {
    struct restore_case {
        const char* state;
        std::function<bool(const browse_page&)> holds;
    };
    // Conflicting keys come first: side_bar_visible beats locations_bar_visible, and with both tab
    // flags true the locations tab wins. Of the three commit ids, one of 40 digits, one of 39 and
    // one all zeros, a single entry is to remain. The number given as commit_message leaves the
    // message empty, while the filter keys beside it still take effect.
    const restore_case cases[] = {
        {R"({"locations_bar_visible": false, "side_bar_visible": true})",
         [](const browse_page& p) { return p.side_bar_visible; }},
        {R"({"table_of_contents_tab_selected": true, "locations_tab_selected": true})",
         [](const browse_page& p) { return p.side_bar_tab == side_bar_tab_kind::locations; }},
        {R"({"table_of_contents_tab_selected": true, "table_of_contents_tree_mode": true})",
         [](const browse_page& p) {
             return p.side_bar_tab == side_bar_tab_kind::table_of_contents && p.toc_mode;
         }},
        {R"({"excluded_refs": {"refs/remotes/origin/": true, "refs/heads/x": "yes", "HEAD": true}})",
         [](const browse_page& p) {
             // The key ending in '/' acts as a prefix, so it covers origin/main without adding to
             // excluded_refs. The string "yes" is no boolean and HEAD adds no entry either, which
             // leaves that table at size 0.
             return p.is_ref_excluded({ostrel::ref_kind::remote_branch, "origin/main"}) &&
                    !p.is_ref_excluded({ostrel::ref_kind::local_branch, "x"}) && p.excluded_refs.size() == 0;
         }},
        {R"({"expanded_commits": {"0123456789012345678901234567890123456789": true,
                                  "012345678901234567890123456789012345678": true,
                                  "0000000000000000000000000000000000000000": true}})",
         [](const browse_page& p) { return p.history.merge_expansion.size() == 1; }},
        {R"({"commit_message": 3, "refs_filter": "ma", "refs_filter_visible": true})",
         [](const browse_page& p) { return p.commit_message.empty() && p.refs_filter_active(); }},
        {R"({"search": {"history": ["b", 1, "a"]}, "expanded_refs": {"origin": true, "tags": 0}})",
         [](const browse_page& p) {
             // The number between the two strings is dropped and the strings keep their order, so
             // "b" stays at index 0. In expanded_refs the 0 under "tags" is not taken as false;
             // the entry is skipped, leaving origin alone.
             return p.search_input.entries().size() == 2 && p.search_input.entries().get(0) == "b" &&
                    p.search_input.entries().get(1) == "a" && p.expanded_refs.size() == 1;
         }},
    };
    for (const restore_case& c : cases) {
        // A new page for each case keeps one case's state from satisfying the next one's check.
        browse_page page;
        restore_page_state(page, parsed(c.state));
        EXPECT_TRUE(c.holds(page)) << c.state;
    }
}

TEST(browse_page_restore, settings_keep_defaults_for_unknown_values_and_a_flipped_toggle_survives_a_reload) {
    struct settings_case {
        const char* settings;
        std::function<bool(const browse_page&)> holds;
    };
    // A missing side_bar_layout is a third result beside "columns" and "tabs": locations as a
    // column, the commit graph not. "24H" leaves the clock at system.
    const settings_case cases[] = {
        {R"({"side_bar_layout": "columns"})",
         [](const browse_page& p) { return p.locations_as_column && p.commit_graph_as_column; }},
        {R"({"side_bar_layout": "tabs"})",
         [](const browse_page& p) { return !p.locations_as_column && !p.commit_graph_as_column; }},
        {R"({})", [](const browse_page& p) { return p.locations_as_column && !p.commit_graph_as_column; }},
        {R"({"time_format": "24H"})",
         [](const browse_page& p) { return p.time_format == clock_format::system; }},
        {R"({"time_format": "12h", "display_author_date": true})",
         [](const browse_page& p) {
             return p.time_format == clock_format::twelve_hour && p.display_author_date;
         }},
        {R"({})", [](const browse_page& p) { return !p.highlight_unsigned && !p.highlight_missing_key; }},
        {R"({"signature_error_highlighting": "no_public_key"})",
         [](const browse_page& p) { return !p.highlight_unsigned && p.highlight_missing_key; }},
        {R"({"image_diff_style": "onion-skin"})",
         [](const browse_page& p) { return p.image_diff_state.default_style() == 1; }},
    };
    for (const settings_case& c : cases) {
        browse_page page;
        browse_page_changes changes;
        load_page_settings(page, parsed(c.settings), changes);
        // The flag is expected even after loading {}, so it tells that a load took place, not that
        // a key was found.
        EXPECT_TRUE(page.settings_loaded);
        EXPECT_TRUE(c.holds(page)) << c.settings;
    }

    browse_page page;
    browse_page_changes changes;
    load_page_settings(page, parsed(R"({"ignore_diff_white_space": true})"), changes);
    EXPECT_TRUE(page.ignore_diff_white_space);
    page.ignore_diff_white_space = false; // the user's toggle
    // The setting is still true, as at the first load, so the page's false is kept.
    load_page_settings(page, parsed(R"({"ignore_diff_white_space": true})"), changes);
    EXPECT_FALSE(page.ignore_diff_white_space);
    load_page_settings(page, parsed(R"({"ignore_diff_white_space": false})"), changes);
    page.ignore_diff_white_space = true;
    // Here the setting does change, from false to true, while the page is already true. The flag
    // has to stay true; a load that merely inverted it on each change of the setting would turn it
    // off.
    load_page_settings(page, parsed(R"({"ignore_diff_white_space": true})"), changes);
    EXPECT_TRUE(page.ignore_diff_white_space);
}

} // namespace
