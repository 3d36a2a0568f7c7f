// The expandable tree source against a naive recursive model of the same tree over random steps,
// and its edge cases.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <set>

#include "ui/builders/support/tree_model_support.h"

namespace {

// The tree as ids with the expanded ids, the selected ids and the current id, recomputed naively.
class tree_oracle {
public:
    explicit tree_oracle(depth_tree_model& m) : model_(m) {}

    // May hold leaves too, since expanding a leaf row is remembered. Such a leaf shows its
    // children as soon as it gets some.
    std::set<int32_t> expanded;
    std::set<int32_t> selected;
    // An id, not a row, so it still names the same node after rows above it come or go; -1 means
    // no current row.
    int32_t current = -1;

    int32_t parent_id(int32_t id) const {
        const int32_t p = model_.parent(model_.index_of(id));
        return p < 0 ? -1 : model_.nodes[size_t(p)].id;
    }
    // Depends on the ancestors only: a node's own expansion does not matter, and a top-level node
    // is shown in any case.
    bool shown(int32_t id) const {
        for (int32_t p = parent_id(id); p >= 0; p = parent_id(p))
            if (!expanded.count(p))
                return false;
        return true;
    }
    std::vector<int32_t> visible() const {
        std::vector<int32_t> v;
        for (const auto& n : model_.nodes)
            if (shown(n.id))
                v.push_back(n.id);
        return v;
    }
    // Gives -1 for a node that is hidden or removed, and for the id -1 that stands for no current
    // row.
    int32_t row_of(int32_t id) const {
        const auto v = visible();
        const auto it = std::find(v.begin(), v.end(), id);
        return it == v.end() ? -1 : int32_t(it - v.begin());
    }
    std::vector<int32_t> descendants(int32_t id) const {
        std::vector<int32_t> d;
        const int32_t i = model_.index_of(id);
        for (int32_t k = i + 1; k <= i + model_.descendant_count(i); ++k)
            d.push_back(model_.nodes[size_t(k)].id);
        return d;
    }
    bool has_children(int32_t id) const { return model_.has_children(model_.index_of(id)); }
    // Hidden and removed nodes leave the selection.
    void settle() {
        // The visible list comes from the model as it is now, so it already lacks removed nodes.
        // Expansion is dropped only for removed ids: a hidden node keeps its own, and its inner
        // rows return when the parent is expanded again.
        const auto v = visible();
        const std::set<int32_t> vis(v.begin(), v.end());
        std::erase_if(selected, [&](int32_t id) { return !vis.count(id); });
        std::erase_if(expanded, [&](int32_t id) { return model_.index_of(id) < 0; });
        if (!vis.count(current))
            current = -1;
    }
    // The two rows may come in either order, but both must be visible rows, as they index the list
    // unchecked. The current id is left to the caller.
    void select_rows(int32_t a, int32_t b) {
        const auto v = visible();
        selected.clear();
        for (int32_t r = std::min(a, b); r <= std::max(a, b); ++r)
            selected.insert(v[size_t(r)]);
    }
    void select_only(int32_t row) {
        select_rows(row, row);
        current = visible()[size_t(row)];
    }

private:
    depth_tree_model& model_;
};

// Applies the same random step to the source and to the oracle, then compares them. The oracle
// reads the shared model directly, so a change to the nodes reaches it without a call, while the
// source has to be told.
class tree_model_run {
public:
    explicit tree_model_run(uint32_t seed) : rng(seed) {
        std::vector<int32_t> depths;
        // The starting tree has 1 to 25 nodes under a single top-level node; later insertions can
        // add more top-level ones.
        random_subtree(depths, 0, 1 + int32_t(rng() % 25));
        model = depth_tree_model::make(depths);
        source = new expandable_tree_data_source(model);
        oracle = std::make_unique<tree_oracle>(*model);
        sub = std::make_unique<recording_tree_subscriber>(*source, *model);
        // The rows that existed before subscribing.
        for (int32_t r = 0; r < source->visible_count(); ++r)
            sub->rows.push_back({model->nodes[size_t(source->item_of_row(r))].id, false});
        source->set_subscriber(sub.get());
    }
    // The members are destroyed in reverse order, so sub goes before source. Unsubscribing first
    // keeps the source from holding a pointer to a dead subscriber.
    ~tree_model_run() { source->set_subscriber(nullptr); }

    // A run of nodes forming whole subtrees whose first node has depth d.
    void random_subtree(std::vector<int32_t>& out, int32_t d, int32_t n) {
        int32_t prev = d;
        out.push_back(d);
        for (int32_t i = 1; i < n; ++i) {
            // Picks a depth from d + 1 to prev + 1, so no later node leaves the subtree and no
            // level is skipped. With d = 2 and prev = 4 the choices are 3, 4 and 5; right after
            // the root, d + 1 is the only one.
            prev = d + 1 + int32_t(rng() % uint32_t(prev - d + 1));
            out.push_back(prev);
        }
    }

    int32_t random_row() {
        const int32_t n = source->visible_count();
        return int32_t(rng() % uint32_t(n + 2)) - 1; // includes -1 and n, which are ignored
    }

    void step() {
        const int32_t op = int32_t(rng() % 12);
        const int32_t row = random_row();
        // Taken before the source moves, so row numbers in this step refer to the rows as they
        // were. The list is never empty, because change_tree leaves at least one node and a
        // top-level node is always shown.
        const auto vis = oracle->visible();
        const bool valid = row >= 0 && row < int32_t(vis.size());
        const int32_t id = valid ? vis[size_t(row)] : -1;
        last_step = "op " + std::to_string(op) + " row " + std::to_string(row);
        switch (op) {
        case 0:
            source->expand(row, rng() % 2 == 0);
            // Inserted for a leaf as well, since check compares the expansion of each item, with
            // or without children.
            if (valid)
                oracle->expanded.insert(id);
            break;
        case 1:
            source->collapse(row, false);
            // The selection among the rows that vanish is cleared by settle at the end of the
            // step.
            if (valid)
                oracle->expanded.erase(id);
            break;
        case 2:
            source->expand_recursive(row);
            if (valid) {
                // An expanded row is collapsed first, which drops the selection below it.
                if (oracle->expanded.count(id)) {
                    oracle->expanded.erase(id);
                    // Has to run while the row is still collapsed. By the final settle the
                    // descendants are visible again and would wrongly keep their selection.
                    oracle->settle();
                }
                oracle->expanded.insert(id);
                for (int32_t d : oracle->descendants(id))
                    if (oracle->has_children(d))
                        oracle->expanded.insert(d);
            }
            break;
        case 3:
            source->collapse_recursive(row);
            if (valid) {
                // The flags below are erased too, unlike a plain collapse, so expanding the row
                // again shows only its direct children.
                oracle->expanded.erase(id);
                for (int32_t d : oracle->descendants(id))
                    oracle->expanded.erase(d);
            }
            break;
        case 4:
        case 5:
            change_tree();
            break;
        case 6: {
            const int32_t first = int32_t(rng() % uint32_t(model->size()));
            const int32_t last = std::min(model->size() - 1, first + int32_t(rng() % 3));
            const int32_t a = model->nodes[size_t(first)].id;
            const int32_t b = model->nodes[size_t(last)].id;
            // The set takes half-open ranges, hence last + 1. It names items of the model, not
            // rows, and some of them may be hidden.
            source->select_items(index_set({{first, last + 1}}));
            // Selecting a hidden item reveals it, so its ancestors are expanded before any row is
            // looked up. The items themselves keep their state. Afterwards first to last are
            // consecutive rows, which lets select_rows take the whole span.
            for (int32_t k = first; k <= last; ++k)
                for (int32_t p = oracle->parent_id(model->nodes[size_t(k)].id); p >= 0;
                     p = oracle->parent_id(p))
                    oracle->expanded.insert(p);
            const int32_t before = oracle->current;
            oracle->select_rows(oracle->row_of(a), oracle->row_of(b));
            // The current node stays if it is among the newly selected ones; otherwise the first
            // selected item becomes current.
            oracle->current =
                oracle->selected.count(before) ? before : oracle->visible()[size_t(oracle->row_of(a))];
            break;
        }
        case 7:
        case 8: {
            const int32_t delta = int32_t(rng() % 5) - 2;
            const bool extend = rng() % 3 == 0;
            const int32_t cur = oracle->row_of(oracle->current);
            source->move_selection(delta, extend, true);
            // Without a current row the first movement lands on row 0, whatever delta and extend
            // say.
            if (cur < 0) {
                oracle->select_only(0);
            } else {
                // Movement stops at the ends: with 5 rows, current row 4 and delta 2, the target
                // stays 4.
                const int32_t target = std::clamp(cur + delta, 0, int32_t(vis.size()) - 1);
                if (extend) {
                    // The new selection spans only the old current row and the target, and an
                    // earlier range is dropped. From row 3 with delta -2, rows 1 to 3 are selected
                    // and row 1 becomes current.
                    oracle->select_rows(cur, target);
                    oracle->current = vis[size_t(target)];
                } else {
                    oracle->select_only(target);
                }
            }
            break;
        }
        case 9:
        case 10: {
            const bool recursive = rng() % 3 == 0;
            // Left and right act on row 0 when there is no current row.
            const int32_t cur = oracle->current >= 0 ? oracle->row_of(oracle->current) : 0;
            const int32_t cid = vis[size_t(cur)];
            if (op == 9) {
                source->move_left(recursive);
                // Both conditions are needed, because a leaf can carry the expanded flag from op 0
                // and must then move to its parent instead of collapsing.
                if (oracle->has_children(cid) && oracle->expanded.count(cid)) {
                    oracle->select_only(cur);
                    oracle->expanded.erase(cid);
                    if (recursive)
                        for (int32_t d : oracle->descendants(cid))
                            oracle->expanded.erase(d);
                } else {
                    // The parent of a visible node is visible as well, so row_of finds it. A
                    // top-level row has no parent and selects itself.
                    const int32_t p = oracle->parent_id(cid);
                    oracle->select_only(p >= 0 ? oracle->row_of(p) : cur);
                }
            } else {
                source->move_right(recursive);
                // On a leaf nothing changes, not even the selection. On a row that is already
                // expanded the selection stays on that row and does not enter the children.
                if (oracle->has_children(cid)) {
                    oracle->select_only(cur);
                    oracle->expanded.insert(cid);
                    if (recursive)
                        for (int32_t d : oracle->descendants(cid))
                            if (oracle->has_children(d))
                                oracle->expanded.insert(d);
                }
            }
            break;
        }
        default:
            if (rng() % 2) {
                source->select_first();
                oracle->select_only(0);
            } else {
                source->select_last();
                oracle->select_only(int32_t(vis.size()) - 1);
            }
            break;
        }
        // Runs after each kind of step, so single cases may leave hidden or removed ids behind.
        oracle->settle();
    }

    // Removes one whole subtree (keeping at least one item) and inserts a new one, in one bracket.
    void change_tree() {
        source->begin_update();
        if (model->size() > 1 && rng() % 3 != 0) {
            const int32_t i = int32_t(rng() % uint32_t(model->size()));
            const int32_t count = model->descendant_count(i) + 1;
            // A subtree that makes up the whole model is left in place, because the other steps
            // need at least one row.
            if (count < model->size()) {
                // The nodes change first and the source is told afterwards, here and for the
                // insertion below. The position p is then chosen in the model as it stands after
                // the removal.
                model->nodes.erase(model->nodes.begin() + i, model->nodes.begin() + i + count);
                source->items_removed(i, count, false);
            }
        }
        const int32_t p = int32_t(rng() % uint32_t(model->size() + 1));
        // The new root must be at least as deep as the node that follows it, or that node would
        // become its descendant, and at most one deeper than the node before it. With depths 0, 1,
        // 2, 1, 0 and p = 3 this allows 1 to 3. At p = 0 both bounds are 0, since the first node
        // is always top-level.
        const int32_t low = p < model->size() ? model->nodes[size_t(p)].depth : 0;
        const int32_t high = p > 0 ? model->nodes[size_t(p - 1)].depth + 1 : 0;
        const int32_t d = low + int32_t(rng() % uint32_t(high - low + 1));
        std::vector<int32_t> depths;
        random_subtree(depths, d, 1 + int32_t(rng() % 4));
        for (size_t k = 0; k < depths.size(); ++k)
            model->nodes.insert(model->nodes.begin() + p + int32_t(k), {model->next_id++, depths[k]});
        source->items_inserted(p, int32_t(depths.size()), rng() % 2 == 0);
        source->end_update();
    }

    // An ASSERT leaves only this function, so the caller has to look for a fatal failure before it
    // goes on.
    void check(int step_number) {
        SCOPED_TRACE(testing::Message() << "step " << step_number << ": " << last_step);
        const auto vis = oracle->visible();
        ASSERT_EQ(source->visible_count(), int32_t(vis.size()));
        ASSERT_EQ(sub->depth, 0);
        // Sizes are compared before the loop, which indexes the subscriber's rows by the oracle's
        // count.
        ASSERT_EQ(sub->rows.size(), vis.size());
        for (int32_t r = 0; r < int32_t(vis.size()); ++r) {
            const int32_t item = model->index_of(vis[size_t(r)]);
            ASSERT_EQ(source->item_of_row(r), item) << "row " << r;
            ASSERT_EQ(source->row_of_item(item), r);
            ASSERT_EQ(sub->rows[size_t(r)].id, vis[size_t(r)]) << "row " << r;
            const bool selected = oracle->selected.count(vis[size_t(r)]) > 0;
            ASSERT_EQ(source->is_selected(r), selected) << "row " << r;
            ASSERT_EQ(sub->rows[size_t(r)].selected, selected) << "row " << r;
        }
        for (int32_t i = 0; i < model->size(); ++i)
            if (!oracle->shown(model->nodes[size_t(i)].id))
                ASSERT_EQ(source->row_of_item(i), -1);
        // The anchor is a row number, so the current id is translated; both sides are -1 when
        // nothing is current.
        ASSERT_EQ(source->selection().anchor(), oracle->row_of(oracle->current));
        // Hidden items are compared too, which catches expansion lost or left over below a
        // collapsed parent.
        for (int32_t i = 0; i < model->size(); ++i)
            ASSERT_EQ(source->expanded().contains(i), oracle->expanded.count(model->nodes[size_t(i)].id) > 0)
                << "item " << i;
    }

    // The only source of randomness in a run, so the seed alone decides the tree and its steps.
    std::mt19937 rng;
    std::string last_step;
    SP<depth_tree_model> model;
    SP<expandable_tree_data_source> source;
    std::unique_ptr<tree_oracle> oracle;
    std::unique_ptr<recording_tree_subscriber> sub;
};

TEST(expandable_tree_source_test, random_steps_match_a_naive_tree) {
    // CORVANE_TREE_SEED repeats a failed run.
    const char* fixed = std::getenv("CORVANE_TREE_SEED");
    const uint32_t base = fixed ? uint32_t(std::strtoul(fixed, nullptr, 10)) : std::random_device{}();
    std::printf("tree model seed %u\n", base);
    // Without the variable the seeds run from base to base + 39. The seed to repeat is therefore
    // the one in the failure trace, not the printed base, because a fixed seed runs only once with
    // k = 0.
    for (uint32_t k = 0; k < (fixed ? 1u : 40u); ++k) {
        const uint32_t seed = base + k;
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        tree_model_run run(seed);
        // Compares the starting state, so a mismatch there is not blamed on the first step.
        run.check(0);
        for (int s = 1; s <= 150 && !testing::Test::HasFatalFailure(); ++s) {
            run.step();
            run.check(s);
        }
        if (testing::Test::HasFatalFailure()) {
            return;
        }
    }
}

// a, b (a), c (b), d (a), e
SP<depth_tree_model> small_tree() {
    // Nothing is expanded in a new source, so its rows are items 0 and 4, and row 1 means the last
    // item until row 0 is expanded.
    return depth_tree_model::make({0, 1, 2, 1, 0});
}

std::vector<int32_t> visible_items(expandable_tree_data_source& s) {
    std::vector<int32_t> items;
    for (int32_t r = 0; r < s.visible_count(); ++r)
        items.push_back(s.item_of_row(r));
    return items;
}

TEST(expandable_tree_source_test, edge_cases) {
    // The expected rows are item indexes, while current is a row number: current 1 over rows 0 and
    // 4 means item 4.
    struct edge_case {
        const char* name;
        void (*run)(expandable_tree_data_source&, depth_tree_model&);
        std::vector<int32_t> rows;
        int32_t current;
    };
    const edge_case cases[] = {
        {"collapse and expand again keeps inner expansion",
         [](expandable_tree_data_source& s, depth_tree_model&) {
             s.expand(0, false);
             // Row 1 is item 1 here, as row 0 was just expanded. Its flag survives the collapse of
             // row 0, so the last expand brings back all five items.
             s.expand(1, false);
             s.collapse(0, false);
             s.expand(0, false);
         },
         {0, 1, 2, 3, 4},
         -1},
        {"items under a collapsed parent stay hidden",
         [](expandable_tree_data_source& s, depth_tree_model& m) {
             // Depth 1 after the last node makes the new node a child of item 4, which is
             // collapsed.
             m.nodes.insert(m.nodes.begin() + 5, {9, 1});
             s.items_inserted(5, 1, false);
         },
         {0, 4},
         -1},
        {"items under an expanded parent become rows",
         [](expandable_tree_data_source& s, depth_tree_model& m) {
             // Row 1 is item 4, still a leaf at this point. The flag is kept, so the child
             // inserted next becomes a row at once.
             s.expand(1, false);
             m.nodes.insert(m.nodes.begin() + 5, {9, 1});
             s.items_inserted(5, 1, false);
         },
         {0, 4, 5},
         -1},
        {"expand_selected on a leaf does nothing",
         [](expandable_tree_data_source& s, depth_tree_model&) {
             s.move_selection(1, false, false); // selects row 0 first
             s.move_selection(1, false, false);
             s.select_last();
             s.move_right(false);
         },
         {0, 4},
         1},
        {"left on a collapsed child selects its parent",
         [](expandable_tree_data_source& s, depth_tree_model&) {
             s.expand(0, false);
             s.move_selection(1, false, false);
             // Moves to row 1, which is item 1 and collapsed, so left goes to its parent in row 0.
             s.move_selection(1, false, false);
             s.move_left(false);
         },
         {0, 1, 3, 4},
         0},
        {"left on a collapsed top-level row keeps it",
         [](expandable_tree_data_source& s, depth_tree_model&) {
             s.select_last();
             s.move_left(false);
         },
         {0, 4},
         1},
        {"first movement without a current row selects row 0",
         [](expandable_tree_data_source& s, depth_tree_model&) { s.move_selection(1, false, false); },
         {0, 4},
         0},
        {"rows out of range are ignored",
         [](expandable_tree_data_source& s, depth_tree_model&) {
             s.expand(-1, false);
             // Only rows 0 and 1 exist, so 2 is the first row past the end.
             s.expand(2, false);
             s.expand_recursive(7);
             s.collapse_recursive(-3);
         },
         {0, 4},
         -1},
    };
    for (const edge_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own model and source, so no expansion or selection carries over.
        SP<depth_tree_model> m = small_tree();
        SP<expandable_tree_data_source> s(new expandable_tree_data_source(m));
        c.run(*s, *m);
        EXPECT_EQ(visible_items(*s), c.rows);
        EXPECT_EQ(s->selection().anchor(), c.current);
    }
}

TEST(expandable_tree_source_test, recursive_expansion_of_an_expanded_row_inserts_every_row_in_one_change) {
    SP<depth_tree_model> m = small_tree();
    SP<expandable_tree_data_source> s(new expandable_tree_data_source(m));
    s->expand(0, false);
    // Drops the notice of the expand above, so that only those of the recursive call are compared.
    m->expansion_notices.clear();
    recording_tree_subscriber sub(*s, *m);
    // Seeded by hand with the ids of the rows visible after expanding item 0, as the subscriber
    // hears only later changes.
    sub.rows = {{0}, {1}, {3}, {4}};
    s->set_subscriber(&sub);
    s->expand_recursive(0);
    std::vector<int32_t> ids;
    for (const auto& r : sub.rows)
        ids.push_back(r.id);
    EXPECT_EQ(ids, (std::vector<int32_t>{0, 1, 2, 3, 4}));
    // Collapsed first, so the descendant rows went and came back.
    EXPECT_EQ(sub.inserts_animated.size(), 3u);
    // The pairs hold item indexes. Item 0 collapses, then item 1 is expanded while hidden, and
    // item 0 comes last; the leaves 2 and 3 get no notice.
    EXPECT_EQ(m->expansion_notices,
              (std::vector<std::pair<int32_t, bool>>{{0, false}, {1, true}, {0, true}}));
    // The subscriber was declared after the source and is destroyed before it, so it has to be
    // detached here.
    s->set_subscriber(nullptr);
}

TEST(expandable_tree_source_test, item_of_row_past_the_end_answers_one_past_the_last_visible_item) {
    SP<depth_tree_model> m = small_tree();
    SP<expandable_tree_data_source> s(new expandable_tree_data_source(m));
    // The last visible item is 4, so a row past the end gives 4 + 1 = 5. A negative row comes back
    // unchanged, as the next line shows.
    EXPECT_EQ(s->item_of_row(2), 5);
    EXPECT_EQ(s->item_of_row(-4), -4);
    // Row 1 is the leaf item 4, so the rows stay the same, and a row far past the end still gives
    // 5.
    s->collapse(1, false);
    EXPECT_EQ(s->item_of_row(9), 5);
    SP<depth_tree_model> empty = depth_tree_model::make({});
    SP<expandable_tree_data_source> e(new expandable_tree_data_source(empty));
    // With no visible item at all, one past the last is 0.
    EXPECT_EQ(e->item_of_row(0), 0);
}

} // namespace
