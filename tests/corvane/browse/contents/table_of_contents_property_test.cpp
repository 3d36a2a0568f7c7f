// Seeded random lists and filter sequences: the steps must rebuild the new rows from the old ones,
// stay minimal on ordered lists, and narrowing while typing must agree with matching from scratch.
#include "corvane/browse/contents/table_of_contents_model.h"

#include "contents_fixture.h"
#include "core/text/fuzzy_match.h"
#include "text/storage/support/test_seed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

using namespace contents_test;

namespace {

// The names overlap on purpose: "ma" against "Main.c", "b" against "b-x", and one starting with a
// two-byte UTF-8 letter, so short filters hit some paths and miss others.
const std::vector<std::string> components = {"src", "ma", "Main.c",       "lib",  "a",
                                             "b-x", "b",  "\xc3\x84rger", "docs", "readme"};
// The first ten characters, indexes 0 to 9, are single bytes; the last two bytes form one code
// point and must not be picked separately.
const std::string filter_characters = "smaMc/b-x.\xc3\xa4";

// Joins one to four components with slashes. Components may repeat, and one path may equal a
// folder of another, such as "src" beside "src/ma".
std::string random_path(std::mt19937& random) {
    const int depth = std::uniform_int_distribution<int>(1, 4)(random);
    std::string path;
    for (int i = 0; i < depth; ++i) {
        if (i)
            path += '/';
        path += components[std::uniform_int_distribution<size_t>(0, components.size() - 1)(random)];
    }
    return path;
}

// Draws 0 to 30 paths, so empty lists occur too. Unless ordered is set, the list keeps its random
// order and may hold duplicates.
std::vector<std::string> random_paths(std::mt19937& random, bool ordered) {
    std::vector<std::string> paths;
    const int count = std::uniform_int_distribution<int>(0, 30)(random);
    for (int i = 0; i < count; ++i)
        paths.push_back(random_path(random));
    if (ordered) {
        // The sort has to come first, because std::unique drops only neighbouring duplicates.
        std::sort(paths.begin(), paths.end());
        paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    }
    return paths;
}

// One more filter character, or one fewer (a code point at a time, as the filter bar edits).
std::string typed(std::mt19937& random, std::string text) {
    // A non-empty filter loses its last code point one time in four; an empty one can only grow.
    if (!text.empty() && std::uniform_int_distribution<int>(0, 3)(random) == 0) {
        // Steps back over UTF-8 continuation bytes (10xxxxxx) to the lead byte. For the bytes 73
        // C3 A4 cut goes from 2 to 1, and the resize leaves "s" rather than half a character.
        size_t cut = text.size() - 1;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut;
        text.resize(cut);
        return text;
    }
    // The two-byte letter is appended whole, so the filter stays valid UTF-8 after each edit.
    if (std::uniform_int_distribution<int>(0, 9)(random) == 0)
        return text + "\xc3\xa4";
    // The range stops at 9 to leave out the two bytes of the last letter; widening it would append
    // lone bytes.
    return text + filter_characters[std::uniform_int_distribution<size_t>(0, 9)(random)];
}

// Counts the rows found in only one list, with duplicates counted: {a, a, b} against {a, c} gives
// a, b and c, so 3. That is the fewest single-row edits between two lists whose common rows keep
// their order. The arguments are copies because they get sorted.
size_t symmetric_difference(std::vector<std::string> a, std::vector<std::string> b) {
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    std::vector<std::string> out;
    std::set_symmetric_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    return out.size();
}

// The reference answer for a working list: each path is matched afresh and the input order and
// duplicates are kept. Whether a filter applies at all is taken from the model.
std::vector<std::string> expected_modified(const table_of_contents_model& model,
                                           const std::vector<std::string>& paths) {
    std::vector<std::string> out;
    for (const std::string& path : paths)
        if (!model.filter_active() || fuzzy_subsequence_match(model.filter, path))
            out.push_back(path);
    return out;
}

// Every file whose joined path matches, and its ancestors; nothing else.
std::vector<int32_t> expected_tree_rows(const table_of_contents_model& model, const tree_data& tree) {
    std::vector<uint8_t> shown(tree.nodes.size(), 0);
    for (size_t node = 0; node < tree.nodes.size(); ++node) {
        // A node with descendants is a folder. It is not matched by itself and is marked only
        // through a file below it.
        if (tree.nodes[node].descendants != 0)
            continue;
        inline_buffer path;
        ostrel::file_tree_path(tree.nodes, static_cast<int32_t>(node), path);
        if (model.filter_active() && !fuzzy_subsequence_match(model.filter, path.view().view()))
            continue;
        // Marks the file and then climbs the parent links until a negative index ends the walk
        // above the top level.
        for (int32_t at = static_cast<int32_t>(node); at >= 0;
             at = tree.nodes[static_cast<size_t>(at)].parent)
            shown[static_cast<size_t>(at)] = 1;
    }
    if (!model.filter_active())
        std::fill(shown.begin(), shown.end(), 1);
    // Rows come out in ascending node index, the order the tree test compares with.
    std::vector<int32_t> out;
    for (size_t node = 0; node < shown.size(); ++node)
        if (shown[node])
            out.push_back(static_cast<int32_t>(node));
    return out;
}

TEST(table_of_contents_property, working_list_steps_replay_and_stay_minimal_on_ordered_lists) {
    std::mt19937 random(test_seed("table_of_contents_property.working_list_steps"));
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Even rounds use sorted lists without duplicates, where the number of steps can be
        // checked exactly; odd rounds use arbitrary lists, where only the replay is checked.
        const bool ordered = round % 2 == 0;
        table_of_contents_model model;
        std::vector<std::string> paths;
        for (int step = 0; step < 20; ++step) {
            // Taken before the model changes, and paired with a fresh changes object, so the
            // recorded steps cover exactly this one transition.
            const std::vector<std::string> before = visible_paths(model, section_modified);
            browse_page_changes changes;
            // One step in four reloads the list and one in four toggles the filter bar; the
            // remaining half edits the filter text, whether or not the bar is visible.
            switch (std::uniform_int_distribution<int>(0, 3)(random)) {
            case 0:
                paths = random_paths(random, ordered);
                model.set_modified_files(working_files(paths), changes, row_animation::animated);
                break;
            case 1:
                // The flag is written directly instead of through set_filter, so the test marks
                // the filter dirty itself before refiltering.
                model.filter_visible = !model.filter_visible;
                model.filter_dirty = true;
                model.refilter({}, {}, nullptr, nullptr, changes);
                break;
            default:
                model.set_filter(typed(random, model.filter));
                model.refilter({}, {}, nullptr, nullptr, changes);
                break;
            }
            const std::vector<std::string> after = visible_paths(model, section_modified);
            ASSERT_EQ(after, expected_modified(model, paths)) << "filter " << model.filter;
            const std::vector<list_change>& steps = changes.contents_section(section_modified);
            // Replaying the steps on the old rows must give the new rows, so a wrong position or a
            // forgotten step shows up here even when the model's final rows are right.
            ASSERT_EQ(replay(before, steps, after), after) << "filter " << model.filter;
            // The exact count holds only for ordered lists. Going from {a, b} to {b, c} takes 2
            // steps, as the difference says, but going from {a, b} to {b, a} needs steps although
            // the difference is 0.
            if (ordered) {
                ASSERT_EQ(steps.size(), symmetric_difference(before, after));
            }
            // A step removes one row or inserts one, never both, which is what makes the number of
            // steps comparable with the number of differing rows.
            for (const list_change& each : steps)
                ASSERT_TRUE(each.removed + each.inserted == 1);
        }
    }
}

TEST(table_of_contents_property, tree_steps_replay_and_show_matches_with_exactly_their_ancestors) {
    std::mt19937 random(test_seed("table_of_contents_property.tree_steps"));
    for (int round = 0; round < 150; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const auto tree = tree_of(random_paths(random, false));
        // The tree stays the same for the whole round, so the path of each node is worked out once
        // and looked up by index afterwards.
        std::vector<std::string> node_paths;
        for (size_t node = 0; node < tree->nodes.size(); ++node) {
            inline_buffer path;
            ostrel::file_tree_path(tree->nodes, static_cast<int32_t>(node), path);
            node_paths.push_back(path.str());
        }
        // Turns a set of node indexes into path strings, because replay and symmetric_difference
        // work on strings.
        auto paths_of = [&](const index_set& rows) {
            std::vector<std::string> out;
            for (int32_t node : members(rows))
                out.push_back(node_paths[static_cast<size_t>(node)]);
            return out;
        };
        table_of_contents_model model;
        model.filter_visible = true;
        browse_page_changes changes;
        model.set_commit_tree(id_of(1), tree.get(), changes, row_animation::animated, false);
        for (int step = 0; step < 15; ++step) {
            const std::vector<std::string> before = paths_of(model.tree_rows.rows);
            // The same changes object has already collected the steps of loading the tree and of
            // earlier edits. Without clearing it, the replay would start from rows that no longer
            // match.
            changes.clear();
            model.set_filter(typed(random, model.filter));
            // The id is the one the tree was loaded under, and the tree is handed in again for the
            // matching.
            model.refilter(id_of(1), {}, nullptr, tree.get(), changes);
            ASSERT_EQ(members(model.tree_rows.rows), expected_tree_rows(model, *tree))
                << "filter " << model.filter;
            const std::vector<std::string> after = paths_of(model.tree_rows.rows);
            const std::vector<list_change>& steps = changes.contents_section(section_commit_tree);
            ASSERT_EQ(replay(before, steps, after), after) << "filter " << model.filter;
            // The count is exact here even though the paths were drawn unordered: filtering only
            // shows or hides nodes of a fixed tree, so rows that stay never change their relative
            // order.
            ASSERT_EQ(steps.size(), symmetric_difference(before, after));
        }
    }
}

TEST(table_of_contents_property, narrowing_while_typing_equals_matching_from_scratch) {
    std::mt19937 random(test_seed("table_of_contents_property.narrowing"));
    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::vector<std::string> unmerged = random_paths(random, false);
        const std::vector<std::string> modified = random_paths(random, false);
        const std::vector<std::string> untracked = random_paths(random, true);
        const auto staged = changes_of(random_paths(random, false));
        const auto commit_changes = changes_of(random_paths(random, true));
        const auto tree = tree_of(random_paths(random, false));
        // Odd rounds show the commit as a tree and even rounds as a list of changes, so both forms
        // get the same treatment.
        const bool tree_mode = round % 2 == 1;

        // Fills each working section and one of the two commit sections. Both models go through
        // this one function, so any difference between them can come only from how the filter was
        // applied.
        auto load = [&](table_of_contents_model& model, browse_page_changes& changes) {
            model.set_unmerged_files(unmerged_files(unmerged), changes, row_animation::animated);
            model.set_modified_files(working_files(modified), changes, row_animation::animated);
            model.set_untracked_files(working_files(untracked), changes, row_animation::animated);
            model.set_staged_files(staged, changes, row_animation::animated);
            if (tree_mode)
                model.set_commit_tree(id_of(1), tree.get(), changes, row_animation::animated, false);
            else
                model.set_commit_changes(id_of(1), id_of(2), &commit_changes, changes,
                                         row_animation::animated, false);
        };
        // This model lives through all twelve edits, so its rows at each step build on those of
        // the step before.
        table_of_contents_model typing;
        typing.filter_visible = true;
        browse_page_changes changes;
        load(typing, changes);
        for (int step = 0; step < 12; ++step) {
            typing.set_filter(typed(random, typing.filter));
            // Only the commit data that load used is passed; the other pointer is null.
            typing.refilter(id_of(1), id_of(2), tree_mode ? nullptr : &commit_changes,
                            tree_mode ? tree.get() : nullptr, changes);

            // A new model per step gets the finished filter before any data is loaded, so it has
            // no earlier rows to narrow from.
            table_of_contents_model scratch;
            scratch.filter_visible = true;
            scratch.filter = typing.filter;
            browse_page_changes scratch_changes;
            load(scratch, scratch_changes);
            SCOPED_TRACE("filter " + typing.filter);
            // These are EXPECT checks so that one bad step reports each section that differs. The
            // commit section not loaded this round is compared as well and must agree too.
            EXPECT_TRUE(typing.unmerged_rows.rows.equals(scratch.unmerged_rows.rows));
            EXPECT_TRUE(typing.modified_rows.rows.equals(scratch.modified_rows.rows));
            EXPECT_TRUE(typing.untracked_rows.rows.equals(scratch.untracked_rows.rows));
            EXPECT_TRUE(typing.staged_rows.rows.equals(scratch.staged_rows.rows));
            EXPECT_TRUE(typing.changes_rows.rows.equals(scratch.changes_rows.rows));
            EXPECT_TRUE(typing.tree_rows.rows.equals(scratch.tree_rows.rows));
            // Stops at the first bad step, since the typing model would carry its wrong rows into
            // the following ones.
            if (::testing::Test::HasFailure())
                return;
        }
    }
}

} // namespace
