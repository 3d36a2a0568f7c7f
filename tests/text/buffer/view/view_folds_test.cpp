// Folding in a view: clamping and merging, the fold data kept when nothing changed, unfolding,
// and folds that follow edits.
#include "text/buffer/regions/region_ops.h"
#include "text/buffer/support/view_fixture.h"

#include <gtest/gtest.h>

namespace {

// Plain pairs let one EXPECT_EQ check the number, order and both ends of the folds.
std::vector<std::pair<int64_t, int64_t>> fold_pairs(const TextBufferView& view) {
    std::vector<std::pair<int64_t, int64_t>> out;
    for (const text_region& r : view.folds().regions)
        out.emplace_back(r.a, r.b);
    return out;
}

} // namespace

TEST(view_folds, folding_clamps_merges_and_reports_change) {
    using pairs = std::vector<std::pair<int64_t, int64_t>>;
    // The folds are applied in turn to one view, and changed[i] is the expected return of fold i,
    // so both vectors need the same length.
    struct row {
        const char* text;
        std::vector<std::pair<int64_t, int64_t>> folds;
        std::vector<bool> changed;
        pairs result;
    };
    // Ends are put in order and cut to the text: 9 to 3 in five characters folds 3 to 5, while 7
    // to 9 shrinks to nothing and changes nothing. Overlapping folds merge, but folds that only
    // touch at 6 stay two.
    const std::vector<row> rows = {
        {"abcde", {{9, 3}}, {true}, {{3, 5}}},
        {"abcde", {{7, 9}}, {false}, {}},
        {"abcde", {{2, 2}}, {false}, {}},
        {"abcdefghijk", {{2, 6}, {4, 9}}, {true, true}, {{2, 9}}},
        {"abcdefghijk", {{2, 6}, {6, 9}}, {true, true}, {{2, 6}, {6, 9}}},
        {"abcdefghijk", {{2, 6}, {3, 5}}, {true, false}, {{2, 6}}},
        {"abcdefghijk", {{-4, 2}, {6, 1}}, {true, true}, {{0, 6}}},
    };
    for (const row& r : rows) {
        view_fixture f(std::u32string(r.text, r.text + std::char_traits<char>::length(r.text)));
        for (size_t i = 0; i < r.folds.size(); ++i) {
            // Holding a reference keeps the old object alive, so equal pointers below cannot come
            // from a reused address.
            SP<FoldData> before = f.view->selection()->folds();
            text_region region = make_region(r.folds[i].first, r.folds[i].second);
            EXPECT_EQ(f.view->fold(region), r.changed[i]) << r.text << " fold " << i;
            // fold takes the region by reference and leaves its ends in order, even when it
            // reports no change.
            EXPECT_LE(region.a, region.b);
            if (!r.changed[i])
                EXPECT_EQ(f.view->selection()->folds(), before) << "the same object is kept";
        }
        EXPECT_EQ(fold_pairs(*f.view), r.result) << r.text;
    }

    view_fixture all(U"0123456789");
    // The region 8 to 20 is cut at the end of the text, the empty one at 3 is dropped, and the
    // rest comes out sorted.
    EXPECT_TRUE(all.view->fold_all({make_region(8, 20), make_region(3, 3), make_region(1, 2)}));
    EXPECT_EQ(fold_pairs(*all.view), (pairs{{1, 2}, {8, 10}}));
    EXPECT_FALSE(all.view->fold_all({make_region(1, 2)}));
}

TEST(view_folds, unfolding_removes_folds_the_region_intersects) {
    view_fixture f(U"0123456789abcdef");
    ASSERT_TRUE(f.view->fold_all({make_region(2, 5), make_region(8, 12)}));
    std::vector<text_region> removed;
    EXPECT_FALSE(f.view->unfold(make_region(5, 5), &removed)) << "the end of a fold only touches it";
    EXPECT_FALSE(f.view->unfold(make_region(12, 14), &removed));
    EXPECT_TRUE(removed.empty());
    // A caret strictly inside is enough to remove the whole fold.
    EXPECT_TRUE(f.view->unfold(make_region(3, 3), &removed));
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].a, 2);
    EXPECT_EQ(removed[0].b, 5);
    EXPECT_TRUE(f.view->unfold(make_region(0, 16)));
    EXPECT_TRUE(f.view->folds().empty());
}

TEST(view_folds, a_caret_inside_a_new_fold_moves_to_its_end) {
    view_fixture f(U"0123456789");
    // The carets are set before folding because fold itself moves them: 4 lies inside 3 to 6, 1
    // does not.
    f.view->selection()->regions() = region_set_from_vector({make_region(1, 1), make_region(4, 4)});
    text_region r = make_region(3, 6);
    ASSERT_TRUE(f.view->fold(r));
    const region_set& sel = f.view->selection()->regions();
    ASSERT_EQ(sel.size(), 2u);
    EXPECT_EQ(sel[0].b, 1);
    EXPECT_EQ(sel[1].a, 6);
    EXPECT_EQ(sel[1].b, 6);
}

TEST(view_folds, folds_follow_edits_in_the_shared_object) {
    view_fixture f(U"0123456789");
    ASSERT_TRUE(f.view->fold_all({make_region(2, 4), make_region(6, 8)}));
    SP<FoldData> shared = f.view->selection()->folds();
    // This raw pointer is read again after the edit, and stays valid because shared holds the
    // object.
    const layout_fold_data* seen_by_layout = f.layout(f.view)->request.folds.get();
    EXPECT_EQ(seen_by_layout, shared.get());

    f.buffer->begin_edit("insert");
    f.insert(0, U"ab");
    f.buffer->end_edit();
    EXPECT_EQ(fold_pairs(*f.view), (std::vector<std::pair<int64_t, int64_t>>{{4, 6}, {8, 10}}));
    EXPECT_EQ(f.view->selection()->folds(), shared);
    EXPECT_EQ(seen_by_layout->folded_regions()[0].a, 4);

    // Erasing all of a fold's text removes the fold.
    f.buffer->begin_edit("erase");
    // The arguments are a begin and an end: the fold at 4 to 6 is emptied, and the one at 8 to 10
    // moves back by 4, so the pair left is the second fold.
    f.erase(3, 7);
    f.buffer->end_edit();
    EXPECT_EQ(fold_pairs(*f.view), (std::vector<std::pair<int64_t, int64_t>>{{4, 6}}));
}
