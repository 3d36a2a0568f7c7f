// The file tab commands: the cycle through the working files' sections and a commit's files, when
// they are disabled, and the side bar tabs in either layout.
#include "../support/command_fixture.h"

#include <gtest/gtest.h>

namespace {

using commands_test::caption;
using commands_test::command_fixture;
using commands_test::json;

// Where repeated next_file_tab (or prev_file_tab) runs go from the summary.
std::vector<file_selection_target> walk(command_fixture& f, const char* name, int steps) {
    std::vector<file_selection_target> out;
    for (int i = 0; i < steps; ++i) {
        // Emptied before each run, so that the payload read below comes from this run.
        f.posted.clear();
        EXPECT_TRUE(f.run(name));
        // The command only posts its target. Writing it into the page gives the next run its
        // starting point, as the cycle goes on from details_view.
        f.page.details_view = f.payload<browse_messages::set_details_view>().target;
        out.push_back(f.page.details_view);
    }
    return out;
}

TEST(file_tabs, cycle_through_the_working_sections_and_back_to_the_summary) {
    using t = file_selection_target;
    struct row {
        const char* name;
        int modified, untracked, staged;
        std::vector<t> forward;
        std::vector<t> backward;
    };
    // The length of each list is also the number of runs. The first case has three files and the
    // summary, so four runs close the circle and the fifth shows it starting over at the first
    // stop. In the second, three untracked files share one stop with index -1, so the circle takes
    // three runs and not five.
    const row rows[] = {
        {"two modified, one staged",
         2,
         0,
         1,
         {{section_modified, 0},
          {section_modified, 1},
          {section_staged, 0},
          {section_none, -1},
          {section_modified, 0}},
         {{section_staged, 0},
          {section_modified, 1},
          {section_modified, 0},
          {section_none, -1},
          {section_staged, 0}}},
        {"untracked files are one stop",
         1,
         3,
         0,
         {{section_modified, 0}, {section_untracked, -1}, {section_none, -1}},
         {{section_untracked, -1}, {section_modified, 0}, {section_none, -1}}},
        {"nothing changed", 0, 0, 0, {{section_none, -1}}, {{section_none, -1}}},
    };
    for (const row& row : rows) {
        SCOPED_TRACE(row.name);
        command_fixture f;
        // The number of files in each section is all these cases set; the entries themselves stay
        // default.
        f.page.modified_files.resize(row.modified);
        f.page.untracked_files.resize(row.untracked);
        f.page.staged_files.resize(row.staged);
        EXPECT_EQ(walk(f, "next_file_tab", static_cast<int>(row.forward.size())), row.forward);
        // The forward walk may end on a file, as the first case does at modified file 0, so the
        // backward walk needs the summary set again.
        f.page.details_view = {section_none, -1};
        EXPECT_EQ(walk(f, "prev_file_tab", static_cast<int>(row.backward.size())), row.backward);
    }
}

TEST(file_tabs, disabled_in_the_file_tree_and_the_merge_tool) {
    command_fixture f;
    EXPECT_TRUE(f.find("next_file_tab")->is_enabled(value::make_object()));
    // Search mode alone does not disable the cycle; the commit tree section set next does, with
    // the mode unchanged.
    f.page.mode = ui_mode::search;
    EXPECT_TRUE(f.find("prev_file_tab")->is_enabled(value::make_object()));
    f.page.details_view = {section_commit_tree, 0};
    EXPECT_FALSE(f.find("next_file_tab")->is_enabled(value::make_object()));
    EXPECT_FALSE(f.find("prev_file_tab")->is_enabled(value::make_object()));
    // Back to a file that is part of the cycle, so that in the loop below the mode is what
    // disables the command.
    f.page.details_view = {section_modified, 0};
    for (const ui_mode mode : {ui_mode::blame, ui_mode::merge}) {
        f.page.mode = mode;
        EXPECT_FALSE(f.run("next_file_tab"));
    }
    // The refused runs must not have posted a message either.
    EXPECT_TRUE(f.posted.empty());

    // The page is still in merge mode with a modified file in view, yet leaving the file view
    // works and leads to the summary.
    ASSERT_TRUE(f.run("exit_file_view"));
    EXPECT_EQ(f.payload<browse_messages::set_details_view>().target,
              (file_selection_target{section_none, -1}));
}

TEST(select_sidebar_tab, captions_and_tabs_follow_the_layout) {
    struct row {
        bool swapped;
        int tab;
        const char* caption;
        size_t kind;
    };
    // Tab 1 is the locations in both layouts; tabs 2 and 3 trade places. Tab 2 is the commits when
    // locations_as_column is set and the files when commit_graph_as_column is.
    const row rows[] = {
        {false, 1, "Select Locations Tab", browse_page_kind<browse_messages::show_locations>},
        {false, 2, "Select Commits Tab", browse_page_kind<browse_messages::show_history>},
        {false, 3, "Select Files Tab", browse_page_kind<browse_messages::show_table_of_contents>},
        {true, 1, "Select Locations Tab", browse_page_kind<browse_messages::show_locations>},
        {true, 2, "Select Files Tab", browse_page_kind<browse_messages::show_table_of_contents>},
        {true, 3, "Select Commits Tab", browse_page_kind<browse_messages::show_history>},
    };
    for (const row& row : rows) {
        SCOPED_TRACE(std::to_string(row.tab) + (row.swapped ? " swapped" : ""));
        command_fixture f;
        // The two flags are set as opposites, so each case has exactly one of them on.
        f.page.commit_graph_as_column = row.swapped;
        f.page.locations_as_column = !row.swapped;
        const value args = json("{\"tab\": " + std::to_string(row.tab) + "}");
        EXPECT_EQ(caption(f.find("select_sidebar_tab"), args), row.caption);
        ASSERT_TRUE(f.run("select_sidebar_tab", args));
        // Compares the whole list of posted kinds, so a second message beside the expected one
        // would fail too.
        EXPECT_EQ(f.kinds(), std::vector<size_t>{row.kind});
    }
    command_fixture f;
    // A number outside 1 to 3 still gets a caption, the one of the commits tab, but running it
    // posts nothing. The run counts as done all the same, and so does one without a tab argument.
    EXPECT_EQ(caption(f.find("select_sidebar_tab"), json(R"({"tab": 7})")), "Select Commits Tab");
    EXPECT_TRUE(f.run("select_sidebar_tab", json(R"({"tab": 7})")));
    EXPECT_TRUE(f.run("select_sidebar_tab", json("{}")));
    EXPECT_TRUE(f.posted.empty());
}

} // namespace
