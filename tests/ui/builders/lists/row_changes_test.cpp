// Row change lists: following a row through them, joining sections, and their replay as notices
// (removal before insertion, append-only growth, the slide-down style, counts the records miss).
#include "ui/builders/lists/row_changes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/builders/lists/list_builder.h"
#include "ui/builders/lists/table_builder.h"
#include "ui/builders/support/test_builders.h"
#include "ui/widgets/list/list_control.h"

namespace {

// Checks row change records, each an index, a removed count, an inserted count and an animation
// kind, first as plain arithmetic and then as notices. The arithmetic tests run literal lists
// through map_row_through_changes, append_changes and offset_changes. The replay tests hand
// records and the builder's new row count to apply_changes on a data source, most often with
// recording_subscriber listening. Records apply in order, so each index counts rows as the earlier
// records left them.
constexpr row_animation still = row_animation::none;
constexpr row_animation animated = row_animation::animated;

// Writes every notice as text.
class recording_subscriber : public table_data_source::subscriber {
public:
    std::vector<std::string> log;
    void begin_changes() override { log.push_back("begin"); }
    void end_changes() override { log.push_back("end"); }
    void rows_inserted(int32_t i, int32_t n, bool a) override {
        log.push_back("insert " + std::to_string(i) + " " + std::to_string(n) + (a ? " animated" : ""));
    }
    void rows_removed(int32_t i, int32_t n, bool a) override {
        log.push_back("remove " + std::to_string(i) + " " + std::to_string(n) + (a ? " animated" : ""));
    }
    // Changed, reset and selection notices leave no trace in the log, so the expected lists below
    // neither require them nor rule them out.
    void rows_changed(int32_t, int32_t) override {}
    void all_rows_changed() override {}
    void show_row(int32_t r, bool, bool) override { log.push_back("show " + std::to_string(r)); }
    void row_selected(int32_t) override {}
    void row_deselected(int32_t) override {}
};

TEST(row_changes, map_row_through_changes_follows_rows) {
    // Row 5 lies past the removed rows and becomes 5 - 3 + 1 = 3. Row 11 becomes 9, which is below
    // 10, so the second record leaves it alone; row 12 becomes 10 and is pushed on to 14. Row 4 is
    // itself removed and maps to the record's index, 2.
    const row_change_list changes{{2, 3, 1, animated}, {10, 0, 4, still}};
    struct row_case {
        int64_t before;
        int64_t after;
    };
    // Rows 2..4 go, one comes at 2; then four come at 10 (in the new numbering).
    for (const row_case& c :
         std::vector<row_case>{{0, 0}, {1, 1}, {2, 2}, {4, 2}, {5, 3}, {11, 9}, {12, 14}, {20, 22}})
        EXPECT_EQ(map_row_through_changes(c.before, changes), c.after) << c.before;
    EXPECT_EQ(map_row_through_changes(7, {}), 7);
}

TEST(row_changes, append_and_offset_shift_each_section) {
    row_change_list all;
    int64_t offset = 0;
    append_changes(all, offset, {{1, 1, 0, animated}}, 5);
    ++offset; // a heading row between the sections
    // The first call moved offset from 0 to 5, the section's row count, and the heading made it 6.
    // So the indexes 0 and 3 are stored as 6 and 9, and offset ends at 6 + 7 = 13.
    append_changes(all, offset, {{0, 0, 2, animated}, {3, 1, 0, still}}, 7);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].index, 1);
    EXPECT_EQ(all[1].index, 6);
    EXPECT_EQ(all[2].index, 9);
    EXPECT_EQ(offset, 13);
    EXPECT_EQ(offset_changes(all, 2)[2].index, 11);
}

// The list source's replay, for the cases a table shares.
struct replay_case {
    const char* name;
    int32_t old_count;
    // The count the builder claims, which may disagree with what old_count and the records add up
    // to; the source must end on this one.
    uint64_t new_count;
    row_change_list changes;
    bool append_only;
    std::vector<std::string> expected;
};

TEST(row_changes, replay_tells_the_subscriber_in_order) {
    // In the case of short records, 4 rows less 1 leave 3 while the builder says 5, so two plain
    // insertions follow at row 3. In the case past the end, a removal of 5 at row 2 of 3 is cut to
    // 1, leaving 2, and one row is added at 2 to reach 3. Append-only growth ignores the record's
    // index 0 and reports the new rows at the old end, without begin, end or animation.
    const std::vector<replay_case> cases{
        {"removal before insertion",
         6,
         7,
         {{2, 1, 2, animated}},
         false,
         {"begin", "remove 2 1 animated", "insert 2 2 animated", "end"}},
        {"not animated", 6, 5, {{0, 1, 0, still}}, false, {"begin", "remove 0 1", "end"}},
        {"append only 10 to 15", 10, 15, {{0, 5, 0, animated}}, true, {"insert 10 5"}},
        {"append only, no growth", 10, 10, {}, true, {}},
        {"no changes, same count", 4, 4, {}, false, {}},
        // A page that forgot its records: the source follows the builder's count, unanimated.
        {"no changes, more rows", 4, 6, {}, false, {"begin", "insert 4 2", "end"}},
        {"no changes, fewer rows", 4, 1, {}, false, {"begin", "remove 1 3", "end"}},
        {"records short of the count",
         4,
         5,
         {{0, 1, 0, animated}},
         false,
         {"begin", "remove 0 1 animated", "insert 3 2", "end"}},
        {"record past the end held to the rows",
         3,
         3,
         {{2, 5, 0, animated}},
         false,
         {"begin", "remove 2 1 animated", "insert 2 1", "end"}},
    };
    for (const replay_case& c : cases) {
        SP<builder_list_data_source> source(
            new builder_list_data_source(c.old_count, nullptr, c.append_only));
        recording_subscriber s;
        source->set_subscriber(&s);
        source->apply_changes(c.changes, c.new_count);
        EXPECT_EQ(s.log, c.expected) << c.name;
        EXPECT_EQ(source->row_count(), int32_t(c.new_count)) << c.name;
    }
}

TEST(row_changes, source_without_subscriber_takes_the_builders_count) {
    SP<builder_list_data_source> source(new builder_list_data_source(3, nullptr, false));
    // No set_subscriber call comes first: the count has to follow the builder even when there is
    // nobody to notify.
    source->apply_changes({}, 8);
    EXPECT_EQ(source->row_count(), 8);
}

TEST(row_changes, slide_down_kind_sets_the_tables_style_before_its_record) {
    build_counts counts;
    table_builder b(3, [&](uint64_t, bool) { return std::make_unique<alpha_builder>(counts); });
    SP<control> made = b.create();
    auto& table = static_cast<handler_owning_table_control&>(*made);
    // The table puts its style back after a batch, so watch it from inside one.
    auto& source = static_cast<builder_table_data_source&>(table.data_source());
    recording_subscriber s;
    // Writing the field directly puts s in the subscriber's place, so the batch's notices go to s
    // and the style can still be read once apply_changes returns.
    source.subscriber = &s;
    // One row inserted into 3 gives 4, so the record agrees with the count and no correcting
    // notice is needed.
    source.apply_changes({{0, 0, 1, row_animation::slide_down}}, 4);
    EXPECT_EQ(table.change_style, table_control::expand_collapse);
}

} // namespace
