// Random batches of insertions, removals, rebuilds and scrolls against a list of items: after every
// batch and once the animations ran out, each realised row shows its own item at its own place and
// the table has no stray child. A row in the wrong slot would act on the wrong commit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "ui/controls/tree/position_animation.h"
#include "ui/widgets/table/table_fixture.h"

namespace {

uint32_t table_model_seed() {
    if (const char* text = std::getenv("CORVANE_TABLE_SEED"))
        return uint32_t(std::strtoul(text, nullptr, 10));
    return std::random_device()();
}

// Where a row is going on an axis: the end of its running animation, else where it is.
double destination(control& c, int axis) {
    auto* a = dynamic_cast<position_animation*>(c.find_animation(axis == 1 ? "position.y" : "position.x"));
    if (a && !a->track().empty())
        return a->track().end_value();
    return axis == 1 ? c.bounds().y0 : c.bounds().x0;
}

class table_model_test : public table_fixture {
protected:
    std::mt19937 random;
    int64_t next_item = 0;

    int32_t uniform(int32_t low, int32_t high) {
        return std::uniform_int_distribution<int32_t>(low, high)(random);
    }

    std::vector<int64_t> fresh_items(int32_t n) {
        std::vector<int64_t> items;
        for (int32_t i = 0; i < n; ++i)
            items.push_back(next_item++);
        return items;
    }

    // settled: the animations ran out, so rows stand where they are going.
    void check(bool settled, const char* when) {
        SCOPED_TRACE(when);
        const int32_t count = source->row_count();
        const double h = table->row_height();
        int realised = 0;
        for (int32_t i = 0; i < table->slot_count(); ++i) {
            const int32_t r = table->first_slot_row() + i;
            table_row* row = table->row_slots()[size_t(i)].row.get();
            if (r >= count) {
                EXPECT_EQ(row, nullptr) << "row " << r << " past the end";
                continue;
            }
            ASSERT_NE(row, nullptr) << "row " << r;
            ++realised;
            EXPECT_EQ(shown_text(row), source->row_text(r)) << "row " << r;
            EXPECT_EQ(row->parent(), table.get());
            EXPECT_EQ(destination(*row, 1), r * h) << "row " << r;
            EXPECT_EQ(destination(*row, 0), 0) << "row " << r;
            if (settled) {
                EXPECT_EQ(row->bounds().y0, r * h) << "row " << r;
                EXPECT_EQ(row->bounds().x0, 0) << "row " << r;
                EXPECT_NEAR(row->height(), h, 1e-9);
            }
        }
        int children = 0;
        int leaving = 0;
        for (control* c = table->first_child(); c; c = c->next_sibling()) {
            ++children;
            if (c->find_animation("_remove"))
                ++leaving;
        }
        // Every other child is on its way out.
        EXPECT_EQ(children - leaving, realised);
        if (settled)
            EXPECT_EQ(leaving, 0);
    }

    // After the area's layout the slots follow the viewport.
    void check_slots_follow_viewport(const char* when) {
        SCOPED_TRACE(when);
        const double h = table->row_height();
        if (h == 0)
            return;
        const rect& v = table->viewport();
        EXPECT_EQ(table->first_slot_row(), std::max(0, int32_t(std::trunc(v.y0 / h))))
            << v.y0 << " " << v.y1 << " rows " << source->row_count() << " fvr "
            << table->first_visible_row();
        EXPECT_EQ(table->slot_count(), int32_t(std::ceil((v.y1 - v.y0) / h)) + 1)
            << v.y0 << " " << v.y1 << " rows " << source->row_count() << " h " << h;
    }

    void random_change(int32_t& index_hint) {
        const int32_t count = source->row_count();
        const int kind = uniform(0, 9);
        if (kind < 4 || count == 0) {
            // Insert, often near the view.
            const int32_t at =
                kind < 2 ? std::clamp(index_hint + uniform(-3, 8), 0, count) : uniform(0, count);
            const int32_t n = uniform(1, 8);
            source->insert_rows_in_batch(at, n, uniform(0, 3) != 0, fresh_items(n));
        } else if (kind < 8) {
            const int32_t at =
                kind < 6 ? std::clamp(index_hint + uniform(-3, 8), 0, count - 1) : uniform(0, count - 1);
            const int32_t n = uniform(1, std::min(8, count - at));
            source->remove_rows_in_batch(at, n, uniform(0, 3) != 0);
        } else if (kind == 8) {
            const int32_t at = uniform(0, count - 1);
            const int32_t n = uniform(1, std::min(5, count - at));
            source->change_rows_in_batch(at, n, fresh_items(n));
        } else {
            // A rebuild of every row: the items stay, the cells are made again.
            table->all_rows_changed();
        }
    }
};

TEST_F(table_model_test, random_batches_keep_every_row_in_its_slot) {
    const uint32_t seed = table_model_seed();
    std::cout << "table model seed: " << seed << " (set CORVANE_TABLE_SEED to repeat)\n";
    RecordProperty("seed", std::to_string(seed));
    SCOPED_TRACE("seed " + std::to_string(seed));
    random.seed(seed);

    for (int run = 0; run < 12 && !HasFailure(); ++run) {
        next_item = 0;
        const int32_t initial = uniform(0, 120);
        const double area_height = uniform(30, 160);
        std::vector<int64_t> items = fresh_items(initial);
        open(0, {200, area_height}, [&](fake_table_source& s) { s.use_items(items); });

        for (int batch = 0; batch < 60 && !HasFailure(); ++batch) {
            if (uniform(0, 4) == 0) {
                scroll_to(uniform(0, std::max(0, source->row_count() * 20)));
                check(false, "after a scroll");
                check_slots_follow_viewport("after a scroll");
            }
            // The item the view is anchored to, if any.
            int64_t anchored = -1;
            const int32_t anchor = table->scroll_anchor_row();
            if (!table->scroll_anchor_free() && anchor >= 0 && anchor < source->row_count())
                anchored = source->items()[size_t(anchor)];

            int32_t hint = table->first_slot_row();
            source->begin();
            table->change_style =
                uniform(0, 1) ? table_control::expand_collapse : table_control::slide_sideways;
            const int changes = uniform(1, 4);
            for (int i = 0; i < changes; ++i)
                random_change(hint);
            source->end();
            check(false, "at the batch end");

            const auto& now = source->items();
            if (anchored >= 0 && std::find(now.begin(), now.end(), anchored) != now.end()) {
                ASSERT_FALSE(table->scroll_anchor_free());
                ASSERT_LT(table->scroll_anchor_row(), source->row_count());
                EXPECT_EQ(now[size_t(table->scroll_anchor_row())], anchored);
            }

            layout();
            check(false, "after the layout");
            // The frame after the batch shows the rows the scroll position stands on.
            EXPECT_NEAR(table->viewport().y0, table->scroll_position().y, 1) << "after the layout";
            // An expand or collapse batch hands the area a size animation, whose first frame lays
            // the area out again.
            frame();
            check(false, "a frame after the batch");
            check_slots_follow_viewport("a frame after the batch");
            const int mode = uniform(0, 3);
            if (mode == 0) {
                settle();
                check(true, "once the animations ran out");
            } else if (mode == 1) {
                run_for(uniform(1, 20) * frame_ms);
                check(false, "while animating");
            }
        }
        settle();
        check(true, "at the end of the run");
    }
}

} // namespace
