// The quick panel's source: what it tells its table while filtering and selecting, the row to
// pre-select from remembered choices, and the highlighted labels of a row.
#include "ui/widgets/filter/filter_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/widgets/filter/filter_label_control.h"
#include "ui/widgets/filter/quick_panel_state.h"
#include "ui/widgets/support/widget_test_support.h"

namespace {

// Filters a quick panel source, moves its selection and builds its cells, then checks both its
// answers and the calls its subscriber gets. make_source turns texts into entries and passes them
// to a new source. This subscriber, once set on the source, writes down each call as a line of
// text, so the order of calls and the limits of a batch are compared as one list; tests clear the
// list between steps. shown reads the rows from the source itself, not from the recorded calls.
class recording_subscriber : public table_data_source::subscriber {
public:
    std::vector<std::string> calls;
    void begin_changes() override { calls.push_back("begin"); }
    void end_changes() override { calls.push_back("end"); }
    // The flag is not recorded, so the tests do not depend on it.
    void rows_inserted(int32_t index, int32_t count, bool) override {
        calls.push_back("inserted " + std::to_string(index) + " " + std::to_string(count));
    }
    void rows_removed(int32_t index, int32_t count, bool) override {
        calls.push_back("removed " + std::to_string(index) + " " + std::to_string(count));
    }
    void rows_changed(int32_t, int32_t) override { calls.push_back("changed"); }
    void all_rows_changed() override { calls.push_back("all changed"); }
    void show_row(int32_t row, bool, bool) override { calls.push_back("show " + std::to_string(row)); }
    void row_selected(int32_t row) override { calls.push_back("selected " + std::to_string(row)); }
    void row_deselected(int32_t row) override { calls.push_back("deselected " + std::to_string(row)); }
};

SP<filter_source> make_source(const std::vector<std::string>& texts, uint32_t title_flags = 0) {
    // The entries are made with this arena, so both are moved into the source together; left here,
    // the arena would end with this function.
    memory_arena arena(4096, 65536);
    std::vector<filter_entry> entries;
    for (const std::string& text : texts) {
        filter_entry e;
        make_filter_entry(e, text, arena, true);
        entries.push_back(e);
    }
    SP<filter_source> source(
        new filter_source(std::move(entries), std::move(arena), "quick_panel", title_flags));
    return source;
}

// Each text is copied out, so the list stays as it was when the source is filtered again.
std::vector<std::string> shown(filter_source& s) {
    std::vector<std::string> texts;
    for (int32_t row = 0; row < s.row_count(); ++row)
        texts.push_back(s.row_entry(row).display_text().to_string());
    return texts;
}

// Rows measure their labels: with the fonts the tests ship, whatever the machine has.
class filter_source_test : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test_support::use_test_fonts(); }
};

TEST_F(filter_source_test, filtering_replaces_the_rows_in_one_batch_and_an_equal_text_does_nothing) {
    const SP<filter_source> s = make_source({"src/a.cpp", "src/b.cpp", "lib/ab.h"});
    recording_subscriber sub;
    s->set_subscriber(&sub);
    // Two of the three rows stay, yet the whole list is replaced: three removed, two inserted. A
    // subscriber cannot tell from this which rows were kept.
    s->refine_filter("b");
    EXPECT_EQ(sub.calls, (std::vector<std::string>{"begin", "removed 0 3", "inserted 0 2", "end"}));
    EXPECT_EQ(shown(*s), (std::vector<std::string>{"src/b.cpp", "lib/ab.h"}));
    sub.calls.clear();
    s->refine_filter("b");
    EXPECT_TRUE(sub.calls.empty());
    // An empty filter brings back all three entries in their first order, so entry 2 is at row 2
    // again.
    s->refine_filter("");
    EXPECT_EQ(sub.calls, (std::vector<std::string>{"begin", "removed 0 2", "inserted 0 3", "end"}));
    EXPECT_EQ(s->row_of_entry(2), 2);
    s->refine_filter("zzz");
    EXPECT_EQ(s->row_count(), 0);
    // An entry that the filter hides has no row, which is reported as -1.
    EXPECT_EQ(s->row_of_entry(0), -1);
}

TEST_F(filter_source_test, selection_moves_within_the_rows_and_deselecting_shows_nothing) {
    const SP<filter_source> s = make_source({"a", "b", "c"});
    recording_subscriber sub;
    s->set_subscriber(&sub);
    s->move_selection(1, false, true);
    EXPECT_EQ(s->selected_row(), 0);
    // The old selection is reported even when there was none, so a subscriber has to accept -1 in
    // row_deselected.
    EXPECT_EQ(sub.calls, (std::vector<std::string>{"begin", "deselected -1", "selected 0", "end", "show 0"}));
    s->select(2, false);
    // Row 2 is the last one, so the step leaves the selection there.
    s->move_selection(1, false, false);
    EXPECT_EQ(s->selected_row(), 2);
    sub.calls.clear();
    s->select(-1, false);
    EXPECT_EQ(sub.calls, (std::vector<std::string>{"begin", "deselected 2", "end"}));
    sub.calls.clear();
    // -1 means no selection; other numbers outside the rows are ignored without a call.
    for (int32_t outside : {-2, 3})
        s->select(outside, false);
    EXPECT_TRUE(sub.calls.empty());
    EXPECT_EQ(s->selected_row(), -1);
    s->refine_filter("zzz");
    // With no rows to move to, the selection stays at -1.
    s->move_selection(1, false, true);
    EXPECT_EQ(s->selected_row(), -1);
}

TEST_F(filter_source_test,
       the_preferred_row_comes_from_the_shortest_remembered_text_that_extends_the_filter) {
    const SP<filter_source> s = make_source({"x", "z", "y", "w"});
    recent_entry_list recent(8);
    // Nothing is remembered yet, so no row is preferred.
    EXPECT_EQ(s->preferred_row(recent), -1);
    recent_entry_list_add(recent, "a", "y");
    recent_entry_list_add(recent, "ab", "x");
    // The filter is empty: both keys extend it and the shorter one wins.
    EXPECT_EQ(s->preferred_row(recent), 2);
    recent_entry_list_add(recent, "q", "w");
    // "q" is as short as "a" but was added later, and it wins: "w" is row 3.
    EXPECT_EQ(s->preferred_row(recent), 3);
    recent_entry_list_add(recent, "b", "gone");
    // "b" is newer still, but no row has the text "gone", so the choice is passed over and "w"
    // stays.
    EXPECT_EQ(s->preferred_row(recent), 3);
    recent_entry_list only_unknown(8);
    recent_entry_list_add(only_unknown, "k", "not shown");
    // If choices are remembered but none is shown, the first row is preferred, unlike the -1 for
    // an empty list.
    EXPECT_EQ(s->preferred_row(only_unknown), 0);
}

// 192 is how many positions are tested here; they come out in rising order, ready to compare with
// a plain list.
std::vector<size_t> positions_of(const match_position_set& set) {
    std::vector<size_t> out;
    for (size_t i = 0; i < 192; ++i)
        if (set.test(i))
            out.push_back(i);
    return out;
}

TEST_F(filter_source_test, a_row_highlights_its_title_at_the_title_s_own_positions) {
    const SP<filter_source> s =
        make_source({"src/wid/Main.cpp", "caf\xE9/Main.cpp"}, filter_source::title_without_extension);
    s->refine_filter("wid main");
    // Only the first entry contains "wid". The check has to stop the test, since the cell of row 0
    // is built next.
    ASSERT_EQ(s->row_count(), 1);
    const SP<control> cell = s->create_cell(0, true);
    // The casts rely on the order of children in the cell: the title first, then the path.
    auto* title = static_cast<filter_label_control*>(cell->first_child());
    auto* path = static_cast<filter_label_control*>(title->next_sibling());
    EXPECT_EQ(title->text(), substring("Main"));
    EXPECT_EQ(path->text(), substring("src/wid/Main.cpp"));
    // In src/wid/Main.cpp "wid" is at 4 to 6 and "Main" at 8 to 11.
    EXPECT_EQ(positions_of(path->matches), (std::vector<size_t>{4, 5, 6, 8, 9, 10, 11}));
    // The title starts at 8 in the path, so 8 to 11 become 0 to 3; the marks for "wid" lie before
    // it and are left out.
    EXPECT_EQ(positions_of(title->matches), (std::vector<size_t>{0, 1, 2, 3}));
    EXPECT_EQ(title->row, cell.get());
    EXPECT_STREQ(cell->class_text(), "quick_panel_entry");
    EXPECT_STREQ(title->class_text(), "quick_panel_label");
    EXPECT_STREQ(path->class_text(), "quick_panel_path_label");

    // A directory that is not UTF-8 still counts as the code points its highlight uses.
    s->refine_filter("main");
    // Both entries match "main", so the row is looked up by entry instead of assumed.
    const int32_t row = s->row_of_entry(1);
    ASSERT_GE(row, 0);
    const SP<control> latin = s->create_cell(row, true);
    auto* latin_title = static_cast<filter_label_control*>(latin->first_child());
    // The é counts as one position, so "Main" starts at 5 in the path and 5 to 8 become 0 to 3.
    EXPECT_EQ(positions_of(latin_title->matches), (std::vector<size_t>{0, 1, 2, 3}));
}

} // namespace
