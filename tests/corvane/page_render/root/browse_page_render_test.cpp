// The page frame over every mode, side-bar layout and overlay: the header and its key, the
// overlay's width, the details content, the side-bar columns, the console and the root's flags.
#include "../support/frame_fixture.h"
#include "corvane/page_render/frame/header_body_container.h"
#include "corvane/page_render/frame/section_adapters.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using page_test::find_control;
using page_test::frame_fixture;
using page_test::key_of;

// Renders the page frame for each combination of four modes, eight side-bar layouts and four
// overlays, with the console shown and hidden, which makes 256 frames. The tables hold the
// expected outcome next to each input, and one nested loop sets the page, renders it and compares
// the control tree with them. The other tests render one fixture repeatedly to see which controls
// are kept, or call the functions that choose columns, focus and diff style directly.
struct layout_case {
    bool locations_as_column;
    bool commit_graph_as_column;
    bool side_bar_visible;
    // The theme class of each column's place; null for a place left empty.
    std::vector<const char*> columns;
};

// Compared with a column's whole class text, so the two constants must match exactly, including
// the blank between the class names.
const char* const plain = "side_bar_container";
const char* const with_graph = "side_bar_container with_graph";

// The number of places is one plus the number of the two column flags that are set. Hiding the
// side bar empties the first place but does not remove it, so later columns keep their index. The
// graph class is on the second column, or on the only one when there is no second.
const std::vector<layout_case> layouts = {
    {false, false, true, {with_graph}},
    {false, false, false, {nullptr}},
    {true, false, true, {plain, with_graph}},
    {true, false, false, {nullptr, with_graph}},
    {false, true, true, {plain, with_graph}},
    {false, true, false, {nullptr, with_graph}},
    {true, true, true, {plain, with_graph, plain}},
    {true, true, false, {nullptr, with_graph, plain}},
};

// The width also says whether an overlay is expected at all, so a new overlay needs a width above
// 0 here.
struct overlay_case {
    page_overlay overlay;
    double max_width; // 0: no overlay
};

const std::vector<overlay_case> overlays = {
    {page_overlay::none, 0},
    {page_overlay::command_palette, 1000},
    {page_overlay::command_history, 2560},
    {page_overlay::merge_helper, 600},
};

// Pairs a mode with what the frame should show for it; the checks read these fields, so a new mode
// needs a row in the table below.
struct mode_case {
    ui_mode mode;
    // The mode that the header is keyed by, which can differ from the page's own: search and blame
    // use the history header.
    ui_mode header_key;
    bool focus_header;
    // The details with nothing selected: the key's kind, or none for the bare placeholder.
    std::optional<details_content> details_kind;
    // False for merge, whose body has neither side-bar columns nor a console pane.
    bool columns_and_console;
};

const std::vector<mode_case> modes = {
    {ui_mode::history, ui_mode::history, false, details_content::commit, true},
    {ui_mode::search, ui_mode::history, true, details_content::search_banner, true},
    {ui_mode::blame, ui_mode::history, false, std::nullopt, true},
    {ui_mode::merge, ui_mode::merge, false, std::nullopt, false},
};

TEST(browse_page_frame, every_mode_layout_and_overlay) {
    for (const mode_case& m : modes)
        for (const layout_case& l : layouts)
            for (const overlay_case& o : overlays)
                for (bool console : {false, true}) {
                    // A new fixture for each combination, so no control or flag is carried over
                    // from the previous frame.
                    frame_fixture f;
                    f.page.working_dir = "/work/repo";
                    f.page.mode = m.mode;
                    f.page.locations_as_column = l.locations_as_column;
                    f.page.commit_graph_as_column = l.commit_graph_as_column;
                    f.page.side_bar_visible = l.side_bar_visible;
                    f.page.overlay = o.overlay;
                    f.page.console_visible = console;
                    main_container_control& root = f.render();
                    // Adds the combination and a dump of the control tree to a failure, without
                    // which a failing line would not tell which of the 256 frames it came from.
                    SCOPED_TRACE(testing::Message()
                                 << "mode " << int(m.mode) << " layout " << l.locations_as_column
                                 << l.commit_graph_as_column << l.side_bar_visible << " overlay "
                                 << int(o.overlay) << " console " << console << "\n"
                                 << page_test::dump_text(root));
                    // ASSERT guards the dereference that follows. It also leaves the whole test at
                    // the first failure, so the remaining combinations do not run, while a failed
                    // EXPECT lets the loops go on.
                    ASSERT_NE(key_of<std::string>(&root), nullptr);
                    EXPECT_EQ(*key_of<std::string>(&root), "/work/repo");

                    ASSERT_NE(root.header(), nullptr);
                    EXPECT_STREQ(root.header()->class_text(), "header");
                    // The mode key is on the header's first child, not on the header control
                    // itself.
                    const ui_mode* header_key = key_of<ui_mode>(root.header()->first_child());
                    ASSERT_NE(header_key, nullptr);
                    EXPECT_EQ(*header_key, m.header_key);

                    EXPECT_EQ(root.overlay() != nullptr, o.max_width > 0);
                    if (o.max_width > 0)
                        EXPECT_EQ(root.overlay_max_width(), o.max_width);

                    EXPECT_EQ(root.flags.focus_header, m.focus_header);
                    // Tab moves through the page in every mode but merge, and within an overlay
                    // only for the merge helper.
                    EXPECT_EQ(root.flags.tab_navigation, m.mode != ui_mode::merge);
                    EXPECT_EQ(root.flags.overlay_tab_navigation, o.overlay == page_overlay::merge_helper);
                    // The page's own focus is checked only without an overlay: the header for
                    // search, the body for the other modes.
                    if (o.max_width == 0)
                        EXPECT_EQ(root.focused_child(), m.focus_header ? root.header() : root.body());

                    auto* sidebar = find_control<sidebar_container_control>(root);
                    auto* split = find_control<split_container>(root);
                    // Merge mode ends here: none of the controls checked further down exist in its
                    // frame.
                    if (!m.columns_and_console) {
                        EXPECT_EQ(sidebar, nullptr);
                        EXPECT_EQ(split, nullptr);
                        EXPECT_EQ(f.details_content(), nullptr);
                        continue;
                    }
                    ASSERT_NE(split, nullptr);
                    EXPECT_STREQ(root.body()->class_text(), "console_and_columns");
                    ASSERT_NE(split->second_pane(), nullptr);
                    // The console pane is in the tree even when the console is off; only its
                    // visibility changes.
                    EXPECT_EQ(split->second_pane()->visible(), console);

                    ASSERT_NE(sidebar, nullptr);
                    // Drag selection is off while an overlay is open.
                    EXPECT_EQ(sidebar->drag_select_enabled, o.max_width == 0);
                    // Empty places count too, so a hidden side bar does not change the size. The
                    // ASSERT also keeps the indexing below in range.
                    ASSERT_EQ(sidebar->left_panels.size(), l.columns.size());
                    for (size_t i = 0; i < l.columns.size(); ++i) {
                        control* column = sidebar->left_panels[i].content.get();
                        if (!l.columns[i]) {
                            EXPECT_EQ(column, nullptr) << i;
                            continue;
                        }
                        ASSERT_NE(column, nullptr) << i;
                        EXPECT_STREQ(column->class_text(), l.columns[i]) << i;
                        const side_bar_key_t* key = key_of<side_bar_key_t>(column);
                        ASSERT_NE(key, nullptr);
                        // The key is the column's index plus both layout flags, so switching
                        // either flag gives every column a new key. The side bar's visibility is
                        // not part of it.
                        EXPECT_EQ(*key, (side_bar_key_t{int32_t(i), l.locations_as_column,
                                                        l.commit_graph_as_column}));
                    }

                    control* details = f.details_content();
                    ASSERT_NE(details, nullptr);
                    const details_key* key = key_of<details_key>(details);
                    // Blame with nothing selected shows a bare placeholder: a control without a
                    // key that is not visible.
                    if (!m.details_kind) {
                        EXPECT_EQ(key, nullptr);
                        EXPECT_FALSE(details->visible());
                        continue;
                    }
                    ASSERT_NE(key, nullptr);
                    EXPECT_EQ(key->kind, *m.details_kind);
                    // With nothing selected, the key holds the zero object id in place of a
                    // commit.
                    EXPECT_TRUE(ostrel::object_id_is_zero(key->commit));
                    // The commit dialog sits below its tab bar.
                    EXPECT_EQ(dynamic_cast<header_body_container*>(details) != nullptr,
                              m.mode == ui_mode::history);
                }
}

TEST(browse_page_frame, what_survives_a_render) {
    frame_fixture f;
    f.page.working_dir = "/work/one";
    main_container_control& root = f.render();
    // These pointers serve as identities. After a later render the old control may be gone, so
    // they are only compared and never followed.
    control* header = root.header()->first_child();
    auto* sidebar = find_control<sidebar_container_control>(root);
    control* column = sidebar->left_panels[0].content.get();
    // Nothing on the page has changed, so the same header and column controls must still be in
    // place.
    f.rerender();
    EXPECT_EQ(root.header()->first_child(), header);
    EXPECT_EQ(sidebar->left_panels[0].content.get(), column);

    // Another layout rebuilds the columns; merge mode the header; search mode moves the focus up.
    f.page.commit_graph_as_column = !f.page.commit_graph_as_column;
    f.rerender();
    EXPECT_NE(sidebar->left_panels[0].content.get(), column);
    f.page.mode = ui_mode::merge;
    f.rerender();
    EXPECT_NE(root.header()->first_child(), header);
    EXPECT_EQ(*key_of<ui_mode>(root.header()->first_child()), ui_mode::merge);
    f.page.mode = ui_mode::search;
    f.rerender();
    // Search shares the history key, so coming from merge the header is keyed as history again.
    EXPECT_EQ(*key_of<ui_mode>(root.header()->first_child()), ui_mode::history);
    EXPECT_EQ(root.focused_child(), root.header());

    // Another repository never reuses the tree.
    f.page.working_dir = "/work/two";
    // The root is keyed by the working directory, so a new path must make the update of the
    // existing tree impossible.
    EXPECT_FALSE(f.builder()->can_update(f.made.get()));
}

TEST(browse_page_frame, side_bar_tabs_and_focused_column) {
    struct tabs_case {
        bool locations_as_column;
        bool commit_graph_as_column;
        std::vector<std::vector<std::string>> tabs;
        // The column that should have the focus, without and with a file in the details view. The
        // two differ only where the graph is a column: 1 and 0 with two columns, 1 and 2 with
        // three.
        int32_t focused_without_file;
        int32_t focused_with_file;
    };
    const std::string t1 = "select_sidebar_tab {\"tab\": 1}";
    const std::string t2 = "select_sidebar_tab {\"tab\": 2}";
    const std::string t3 = "select_sidebar_tab {\"tab\": 3}";
    using m = side_bar_tab_kind;
    // The expected order of the tab kinds when all three share a single column.
    const std::vector<std::vector<m>> modes_neither{{m::locations, m::history, m::table_of_contents}};
    // Each flag splits the same three tabs at another point: locations_as_column after the first,
    // commit_graph_as_column after the second. With both set, each tab has a column of its own.
    for (const tabs_case& c : std::vector<tabs_case>{
             {false, false, {{t1, t2, t3}}, 0, 0},
             {true, false, {{t1}, {t2, t3}}, 1, 1},
             {false, true, {{t1, t2}, {t3}}, 1, 0},
             {true, true, {{t1}, {t2}, {t3}}, 1, 2},
         }) {
        frame_fixture f;
        f.page.locations_as_column = c.locations_as_column;
        f.page.commit_graph_as_column = c.commit_graph_as_column;
        const std::vector<side_bar_column> columns = side_bar_columns(f.page);
        ASSERT_EQ(columns.size(), c.tabs.size());
        for (size_t i = 0; i < columns.size(); ++i) {
            EXPECT_EQ(columns[i].tab_commands, c.tabs[i]) << i;
            // Commands and modes are parallel lists, one entry per tab, so their sizes must agree.
            EXPECT_EQ(columns[i].modes.size(), c.tabs[i].size());
        }
        EXPECT_EQ(focused_side_bar_column(f.page, f.page), c.focused_without_file);
        // Puts a file of the modified section into the details view; the focus is then asked for
        // again on the same page.
        f.page.details_view = {section_modified, 0};
        EXPECT_EQ(focused_side_bar_column(f.page, f.page), c.focused_with_file);
        // The rendered side bar must use the same index as the function, so the two cannot drift
        // apart.
        EXPECT_EQ(find_control<sidebar_container_control>(f.render())->focus_index, c.focused_with_file);
    }
    frame_fixture f;
    // Both flags are set explicitly, so the check does not depend on the page's defaults.
    f.page.locations_as_column = f.page.commit_graph_as_column = false;
    ASSERT_EQ(side_bar_columns(f.page).front().modes, modes_neither.front());
}

TEST(browse_page_frame, diff_style_setting) {
    frame_fixture f;
    constexpr file_diff_style in_line_style = file_diff_style::inline_hunks;
    constexpr file_diff_style side_style = file_diff_style::side_by_side;
    // The automatic style is the fallback for a setting that is missing or not recognised.
    f.page.automatic_diff_style = side_style;
    const std::string in_line = "inline", side = "side-by-side", other = "unified";
    EXPECT_EQ(diff_style_from_setting(f.page, &in_line), in_line_style);
    EXPECT_EQ(diff_style_from_setting(f.page, &side), side_style);
    EXPECT_EQ(diff_style_from_setting(f.page, &other), side_style);
    EXPECT_EQ(diff_style_from_setting(f.page, nullptr), side_style);
    // Repeats the unknown setting with the other fallback, which shows that the result follows the
    // page and is not a fixed side by side.
    f.page.automatic_diff_style = in_line_style;
    EXPECT_EQ(diff_style_from_setting(f.page, &other), in_line_style);
}

} // namespace
