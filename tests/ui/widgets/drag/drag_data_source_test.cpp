// The row drag view: the mapping between source and view rows, the landing row's selection, and a
// seeded model run in which the rows the subscriber was told about always match the view.
#include "ui/widgets/drag/drag_data_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

// A cell that remembers which row id made it.
class id_cell : public control {
public:
    explicit id_cell(int id) : id(id) {}
    int id;
};

// A null cell reads as -1000, an id no test here gives a row, so a missing cell shows up as a
// mismatch instead of a crash. The cast is unchecked: each cell passed in has to be an id_cell.
int id_of(const SP<control>& c) {
    return c ? static_cast<id_cell*>(c.get())->id : -1000;
}

// A list of ids; changes are told to the subscriber in batches.
class list_source : public table_data_source {
public:
    std::vector<int> ids;
    // Holds ids, not row numbers, so the selection stays with its rows when others are inserted or
    // removed before them.
    std::vector<int> selected;
    // Null until set_subscriber runs; insert and remove call it without a check, so a subscriber
    // must be set first.
    subscriber* sub = nullptr;

    // The ids change before the subscriber is told, because the mirror asks for the new rows'
    // cells while rows_inserted is still running and they have to exist by then.
    void insert(int32_t at, std::vector<int> added) {
        ids.insert(ids.begin() + at, added.begin(), added.end());
        sub->begin_changes();
        sub->rows_inserted(at, int32_t(added.size()), false);
        sub->end_changes();
    }
    // The caller keeps at + count within the list; erase does not check it.
    void remove(int32_t at, int32_t count) {
        ids.erase(ids.begin() + at, ids.begin() + at + count);
        sub->begin_changes();
        sub->rows_removed(at, count, false);
        sub->end_changes();
    }

    void set_subscriber(subscriber* s) override { sub = s; }
    SP<control> create_cell(int32_t row, bool) override {
        // at() throws for a row outside the list, so a view that maps a row wrongly, to -1 for
        // instance, stops the test instead of reading stray memory.
        return SP<control>(new id_cell(ids.at(size_t(row))));
    }
    int32_t row_count() override { return int32_t(ids.size()); }
    bool row_clicked(int32_t, const px_mouse_button_event_t&) override { return false; }
    bool is_selectable(int32_t) override { return true; }
    bool is_selected(int32_t row) override {
        return std::find(selected.begin(), selected.end(), ids.at(size_t(row))) != selected.end();
    }
    void move_selection(int32_t, bool, bool) override {}
    void select_first() override {}
    void select_last() override {}

protected:
    // Being protected, it rules out a list_source on the stack or a plain delete from outside; the
    // fixture holds its source through SP.
    ~list_source() override = default;
};

// Keeps the rows it was told about, asking the view for the cells of new ones.
class mirror : public table_data_source::subscriber {
public:
    explicit mirror(table_data_source& view) : view(view) {}
    table_data_source& view;
    std::vector<int> rows;
    std::vector<std::string> log;

    void begin_changes() override {}
    void end_changes() override {}
    // Goes upwards one row at a time: for index 2 and count 2 it asks the view for rows 2 and 3
    // and puts them at 2 and 3. The view must already answer with its new rows when it makes this
    // call.
    void rows_inserted(int32_t index, int32_t count, bool) override {
        for (int32_t i = 0; i < count; ++i)
            rows.insert(rows.begin() + index + i, id_of(view.create_cell(index + i, true)));
        log.push_back("+" + std::to_string(index) + "x" + std::to_string(count));
    }
    void rows_removed(int32_t index, int32_t count, bool) override {
        // On failure ASSERT_LE returns from this method, so the erase below does not run past the
        // end of the copy.
        ASSERT_LE(index + count, int32_t(rows.size()));
        rows.erase(rows.begin() + index, rows.begin() + index + count);
        log.push_back("-" + std::to_string(index) + "x" + std::to_string(count));
    }
    void rows_changed(int32_t, int32_t) override {}
    void all_rows_changed() override {}
    void show_row(int32_t, bool, bool) override {}
    void row_selected(int32_t row) override { log.push_back("s" + std::to_string(row)); }
    void row_deselected(int32_t row) override { log.push_back("d" + std::to_string(row)); }
};

// Differs from the source ids, which start at 10 or 100, and from the -2 that stands for no
// dragged row in the random test.
constexpr int drop_id = -1;

struct view_fixture {
    // Members are built in this order and destroyed in reverse: the view is made from the source,
    // and the mirror keeps a reference to the view.
    SP<list_source> source{new list_source};
    SP<drag_data_source> view;
    mirror seen;

    // The comma expression fills the source before the view is constructed on it, so dragged
    // already refers to an existing row; -1 drags none.
    view_fixture(std::vector<int> ids, int32_t dragged)
        : view((source->ids = std::move(ids), new drag_data_source(*source, dragged))), seen(*view) {
        view->set_subscriber(&seen);
        // Changes run from the source to the view, which passes them on in its own row numbers to
        // the mirror.
        source->set_subscriber(view.get());
        view->set_drop_cell(SP<control>(new id_cell(drop_id)));
        // The mirror hears only of changes, so its copy has to start from the rows the view has
        // now.
        for (int32_t i = 0; i < view->row_count(); ++i)
            seen.rows.push_back(id_of(view->create_cell(i, false)));
    }
    // Asks the view directly, apart from what the mirror was told, so a wrong mapping can be told
    // from a wrong notification.
    std::vector<int> view_rows() {
        std::vector<int> out;
        for (int32_t i = 0; i < view->row_count(); ++i)
            out.push_back(id_of(view->create_cell(i, false)));
        return out;
    }
};

TEST(drag_data_source, maps_rows_around_the_dragged_row_and_the_drop_row) {
    struct row {
        int32_t dragged;
        // Counted among the shown rows, without the dragged one. With row 2 dragged and drop 3,
        // source row 4 would be shown at 3 and moves to 4; with drop 4 the landing row comes last
        // and moves nothing.
        int32_t drop;
        std::vector<int32_t> presented; // for source rows 0..4
        std::vector<int> view;
    };
    const std::vector<row> rows = {
        {2, -1, {0, 1, -1, 2, 3}, {10, 11, 13, 14}},
        {2, 3, {0, 1, -1, 2, 4}, {10, 11, 13, drop_id, 14}},
        {2, 4, {0, 1, -1, 2, 3}, {10, 11, 13, 14, drop_id}},
        {-1, -1, {0, 1, 2, 3, 4}, {10, 11, 12, 13, 14}},
        {-1, 0, {1, 2, 3, 4, 5}, {drop_id, 10, 11, 12, 13, 14}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.dragged << " " << r.drop);
        view_fixture f({10, 11, 12, 13, 14}, r.dragged);
        f.view->set_drop_row(r.drop);
        for (int32_t a = 0; a < 5; ++a)
            EXPECT_EQ(f.view->presented_row(a), r.presented[size_t(a)]) << a;
        EXPECT_EQ(f.view_rows(), r.view);
        EXPECT_EQ(f.seen.rows, r.view);
    }
}

TEST(drag_data_source, the_landing_row_stands_for_the_selection_while_shown) {
    view_fixture f({10, 11, 12, 13}, 1);
    f.source->selected = {11, 13};
    f.view->set_drop_row(0);
    // Row 11 is dragged (not shown); 13 is shown at 3 with the drop row before it.
    EXPECT_EQ(f.seen.log, (std::vector<std::string>{"+0x1", "s0", "d3"}));
    f.seen.log.clear();
    // Rows go from drop, 10, 12, 13 to 10, 12, drop, 13. Row 13 was already reported as
    // deselected, so only the landing row's new place is selected.
    f.view->set_drop_row(2);
    EXPECT_EQ(f.seen.log, (std::vector<std::string>{"-0x1", "+2x1", "s2"}));
    f.seen.log.clear();
    // Without the landing row, 13 is back at row 2 and is reported as selected again.
    f.view->set_drop_row(-1);
    EXPECT_EQ(f.seen.log, (std::vector<std::string>{"-2x1", "s2"}));
    EXPECT_TRUE(f.view->is_selected(1));
    EXPECT_FALSE(f.view->is_selected(0));
}

TEST(drag_data_source, random_source_changes_keep_the_subscriber_in_step) {
    const char* env = std::getenv("CORVANE_DRAG_VIEW_SEED");
    // A failed run prints its seed in the trace; setting the variable to it repeats the same
    // steps. Adding or removing an rng() call changes what an old seed does.
    const unsigned seed = env ? unsigned(std::strtoul(env, nullptr, 10)) : std::random_device{}();
    SCOPED_TRACE(testing::Message() << "CORVANE_DRAG_VIEW_SEED=" << seed);
    std::mt19937 rng(seed);
    for (int run = 0; run < 200; ++run) {
        // Counts up through the whole run, so an id is not reused and a removed dragged row cannot
        // seem to return.
        int next_id = 100;
        std::vector<int> ids;
        const int n = int(rng() % 8);
        for (int i = 0; i < n; ++i)
            ids.push_back(next_id++);
        // n is tested first because a remainder by zero is undefined.
        const int32_t dragged = n > 0 && rng() % 4 != 0 ? int32_t(rng() % unsigned(n)) : -1;
        // Kept as an id, since inserts and removals shift the row number. Once that row is
        // removed, the filter below simply finds nothing to leave out.
        const int dragged_id = dragged >= 0 ? ids[size_t(dragged)] : -2;
        view_fixture f(ids, dragged);
        for (int step = 0; step < 30; ++step) {
            const unsigned kind = rng() % 3;
            const int32_t size = f.source->row_count();
            if (kind == 0) {
                const int32_t at = int32_t(rng() % unsigned(size + 1));
                std::vector<int> added(1 + rng() % 3);
                for (int& id : added)
                    id = next_id++;
                f.source->insert(at, added);
            } else if (kind == 1 && size > 0) {
                const int32_t at = int32_t(rng() % unsigned(size));
                // With size 5 and at 4, min(3, 1) leaves a count of 1. at is below size, so the
                // divisor is at least 1.
                const int32_t count = 1 + int32_t(rng() % unsigned(std::min(3, size - at)));
                f.source->remove(at, count);
            } else {
                // The landing row is not counted, since drop positions are numbered without it: a
                // view of 5 rows that includes it allows 0 to 4.
                const int32_t shown = f.view->row_count() - (f.view->drop_row() >= 0 ? 1 : 0);
                f.view->set_drop_row(rng() % 4 == 0 ? -1 : int32_t(rng() % unsigned(shown + 1)));
            }
            // Built from the source ids alone, so it does not lean on the view's own mapping.
            std::vector<int> expected;
            for (int id : f.source->ids)
                if (id != dragged_id)
                    expected.push_back(id);
            // Source changes may move the landing row, so its place is read from the view; the
            // test only demands that it fits among the shown rows.
            if (f.view->drop_row() >= 0) {
                ASSERT_LE(f.view->drop_row(), int32_t(expected.size()));
                expected.insert(expected.begin() + f.view->drop_row(), drop_id);
            }
            ASSERT_EQ(f.view_rows(), expected) << "run " << run << " step " << step;
            ASSERT_EQ(f.seen.rows, expected) << "run " << run << " step " << step;
        }
    }
}

} // namespace
