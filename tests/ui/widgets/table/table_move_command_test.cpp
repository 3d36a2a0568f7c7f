// The table's "move" and "move_to" commands: what they ask of the data source, how far a page is,
// how they scroll, and when they are enabled.
#include "ui/widgets/table/table_move_command.h"
#include "ui/widgets/table/table_move_to_command.h"

#include <string>
#include <vector>

#include "core/json/json_reader.h"
#include "ui/controls/commands/command.h"
#include "ui/widgets/table/table_fixture.h"

namespace {

value parsed(const std::string& json) {
    json_parse_result result = parse_json(json);
    EXPECT_TRUE(result.ok()) << json;
    return std::move(result.document);
}

std::string joined(const std::vector<std::string>& calls) {
    std::string out;
    for (const std::string& c : calls)
        out += (out.empty() ? "" : "; ") + c;
    return out;
}

constexpr double row_pitch = 20; // the fixture's 18 px cells with a pixel of padding above and below

class table_move_command_test : public table_fixture {
protected:
    // 7.6 rows show at a time.
    void open_long_table() { open(1000, {200, 7.6 * row_pitch}); }

    command& find(const char* name) {
        command* c = table->find_command(name);
        EXPECT_NE(c, nullptr) << name;
        return *c;
    }
    std::string run(const char* name, const std::string& json) {
        source->clear_records();
        find(name).run(parsed(json));
        return joined(source->calls);
    }
    double scroll_target() { return area->scroll_offset(false).y; }
};

TEST_F(table_move_command_test, move_asks_the_source_for_lines_and_sideways_moves) {
    open_long_table();
    struct run_case {
        const char* args;
        const char* calls;
    };
    const std::vector<run_case> cases = {
        {R"({"by": "lines", "forward": true})", "move_selection 1 show"},
        {R"({"by": "lines", "forward": false, "extend": true})", "move_selection -1 extend show"},
        {R"({"by": "characters", "forward": true})", "move_right chars"},
        {R"({"by": "characters", "forward": false})", "move_left chars"},
        {R"({"by": "subwords", "forward": true})", "move_right words"},
        {R"({"by": "subword_ends", "forward": false})", "move_left words"},
        {R"({"by": "words", "forward": true})", ""},
        {R"({"by": "lines"})", ""},
        {R"({"forward": true})", ""},
        {R"({"by": 1, "forward": true})", ""},
        {R"({"by": "lines", "forward": "yes"})", ""},
        {R"("lines")", ""},
    };
    for (const run_case& c : cases)
        EXPECT_EQ(run("move", c.args), c.calls) << c.args;
}

TEST_F(table_move_command_test, a_page_is_the_whole_rows_the_viewport_shows) {
    open_long_table();
    area->scroll_to({0, 20 * row_pitch}, false, true);
    layout();

    EXPECT_EQ(run("move", R"({"by": "pages", "forward": false, "extend": true})"), "move_selection -7");
    EXPECT_DOUBLE_EQ(scroll_target(), 13 * row_pitch);
    settle();
    EXPECT_DOUBLE_EQ(area->scroll_offset(true).y, 13 * row_pitch);

    EXPECT_EQ(run("move", R"({"by": "pages", "forward": true})"), "move_selection 7");
    settle();
    EXPECT_DOUBLE_EQ(area->scroll_offset(true).y, 20 * row_pitch);
}

// The view shows rows 20 to 27 (7.6 rows). A selection inside it moves a page from where it is; one
// the wheel left out of sight moves a page from the rows in view, so that it lands in the rows the
// page scroll brings in.
TEST_F(table_move_command_test, a_page_counts_from_the_view_when_the_selection_is_out_of_sight) {
    open_long_table();
    struct page_case {
        int32_t cursor;
        bool forward;
        const char* calls;
    };
    const std::vector<page_case> cases = {
        {22, true, "move_selection 7"},   // in view: a page from the selection
        {27, false, "move_selection -7"}, // the partly shown bottom row counts as in view
        {-1, true, "move_selection 7"},   // no selection: the source decides
        {2, true, "move_selection 25"},   // above the view: to row 27, the top after the scroll
        {2, false, "move_selection 11"},  // to row 13, the top after scrolling up
        {60, true, "move_selection -33"}, // below the view: to row 27
        {60, false, "move_selection -47"},
    };
    for (const page_case& c : cases) {
        SCOPED_TRACE(c.cursor);
        area->scroll_to({0, 20 * row_pitch}, false, true);
        layout();
        source->cursor = c.cursor;
        EXPECT_EQ(run("move", c.forward ? R"({"by": "pages", "forward": true})"
                                        : R"({"by": "pages", "forward": false})"),
                  c.calls);
        settle();
        EXPECT_DOUBLE_EQ(area->scroll_offset(true).y, (c.forward ? 27 : 13) * row_pitch);
    }
}

TEST_F(table_move_command_test, pages_stay_within_the_table) {
    open_long_table();
    run("move", R"({"by": "pages", "forward": false})");
    settle();
    EXPECT_DOUBLE_EQ(area->scroll_offset(true).y, 0);
}

// An empty table has no row height to divide the viewport by.
TEST_F(table_move_command_test, pages_in_an_empty_table_move_and_scroll_nothing) {
    open(0, {200, 7.6 * row_pitch});
    ASSERT_EQ(table->row_height(), 0);
    EXPECT_EQ(run("move", R"({"by": "pages", "forward": true})"), "");
    EXPECT_EQ(run("move", R"({"by": "pages", "forward": false})"), "");
    EXPECT_DOUBLE_EQ(scroll_target(), 0);
    EXPECT_TRUE(window.animated.empty());
}

TEST_F(table_move_command_test, pages_in_a_viewport_shorter_than_a_row_do_nothing) {
    open(1000, {200, 15});
    ASSERT_EQ(table->row_height(), row_pitch);
    EXPECT_EQ(run("move", R"({"by": "pages", "forward": true})"), "");
}

// Flat trees move sideways; plain tables do not.
class sideways_table : public table_control {
public:
    using table_control::table_control;
    bool can_move_sideways(bool forward) override { return forward; }
    bool can_move_pages(bool) override { return false; }
};

TEST_F(table_move_command_test, move_is_enabled_by_what_the_table_can_do) {
    open_long_table();
    struct enabled_case {
        const char* args;
        bool plain;
        bool sideways;
    };
    const std::vector<enabled_case> cases = {
        {R"({"by": "lines", "forward": true})", true, true},
        {R"({"by": "lines", "forward": false})", true, true},
        {R"({"by": "pages", "forward": true})", true, false},
        {R"({"by": "characters", "forward": true})", false, true},
        {R"({"by": "subwords", "forward": false})", false, false},
        {R"({"by": "subword_ends", "forward": true})", false, true},
        {R"({"by": "words", "forward": true})", false, false},
        {R"({"by": "lines"})", false, false},
        {R"({"forward": true})", false, false},
    };
    const SP<table_control> tree(new sideways_table(source, "table_control", "table_row"));
    for (const enabled_case& c : cases) {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(table_move_command(*table).is_enabled(parsed(c.args)), c.plain);
        EXPECT_EQ(table_move_command(*tree).is_enabled(parsed(c.args)), c.sideways);
    }
}

TEST_F(table_move_command_test, move_to_selects_the_first_or_last_row) {
    open_long_table();
    struct run_case {
        const char* args;
        const char* calls;
    };
    const std::vector<run_case> cases = {
        {R"({"to": "bol"})", "select_first"},
        {R"({"to": "hardbol"})", "select_first"},
        {R"({"to": "bof", "extend": true})", "select_first"},
        {R"({"to": "eol"})", "select_last"},
        {R"({"to": "hardeol"})", "select_last"},
        {R"({"to": "eof", "extend": true})", "select_last"},
        {R"({"to": "brackets"})", ""},
        {R"({"extend": true})", ""},
        {R"({"to": 3})", ""},
        {R"("eof")", ""},
    };
    for (const run_case& c : cases)
        EXPECT_EQ(run("move_to", c.args), c.calls) << c.args;
    EXPECT_TRUE(find("move_to").is_enabled(parsed(R"({"to": "nowhere"})")));
}

} // namespace
