/*
 * Exercises a commit graph through its node table, id-prefix lookup, parent and child links,
 * subjects, interned authors, tags, branch upstream counts and filter marks. Each test builds its
 * own graph, so no state passes between tests. Direct node, author and tag calls run under the
 * graph's lock, while the graph_builder calls and the upstream reads are made with the test's lock
 * released. Nodes and tag records are compared by pointer, because a lookup must return the very
 * object that an earlier call added.
 */
#include "corvane/operations/graph/commit_graph.h"

#include "corvane/operations/support/graph_builder.h"

#include <gtest/gtest.h>

using test_support::graph_builder;
using test_support::numbered_id;

namespace {

// Takes the graph lock itself, so tests call it without holding one. The children come back in the
// order the graph visits them, and the merge test compares that order exactly.
std::vector<commit_summary*> children_of(commit_graph& graph, commit_summary* parent) {
    std::vector<commit_summary*> out;
    mutex_lock hold(graph.lock);
    graph.for_each_child(parent, [&out](commit_summary* child) { out.push_back(child); });
    return out;
}

ostrel::object_id id_from_text(const std::string& hex) {
    return ostrel::object_id_from_hex(hex.data(), hex.data() + hex.size());
}

} // namespace

TEST(commit_graph, zero_id_is_the_loaded_root_outside_every_table) {
    commit_graph graph;
    mutex_lock hold(graph.lock);
    commit_summary* root = graph.find_commit({});
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(graph.get_or_add_commit({}), root);
    EXPECT_TRUE(root->is_loaded());
    EXPECT_EQ(root->parent_count, 0u);
    EXPECT_EQ(root->subject, nullptr);
    EXPECT_EQ(graph.commit_count(), 0u);
    // The root reports itself loaded, yet even the empty prefix does not find it: prefix search
    // leaves it out, as the count does.
    commit_summary* found = nullptr;
    EXPECT_EQ(graph.find_commit_by_prefix("", &found), prefix_match::none);
}

TEST(commit_graph, new_nodes_are_unloaded_and_found_again) {
    commit_graph graph;
    mutex_lock hold(graph.lock);
    EXPECT_EQ(graph.find_commit(numbered_id(1)), nullptr);
    commit_summary* node = graph.get_or_add_commit(numbered_id(1));
    EXPECT_EQ(node->file_count, -1);
    EXPECT_TRUE(node->is_unloaded());
    EXPECT_EQ(graph.get_or_add_commit(numbered_id(1)), node);
    EXPECT_EQ(graph.find_commit(numbered_id(1)), node);
    // Enough nodes to grow the table several times: every pointer stays where it was.
    std::vector<commit_summary*> nodes;
    for (uint32_t n = 2; n < 5000; ++n)
        nodes.push_back(graph.get_or_add_commit(numbered_id(n)));
    // Slot 0 holds id 2, so id n sits at n - 2 and the last one, 4999, at slot 4997.
    for (uint32_t n = 2; n < 5000; ++n)
        ASSERT_EQ(graph.find_commit(numbered_id(n)), nodes[n - 2]);
    // Ids 2 to 4999 make 4998 nodes and id 1 makes 4999; the repeated lookups added nothing.
    EXPECT_EQ(graph.commit_count(), 4999u);
}

TEST(commit_graph, prefix_lookup_matches_loaded_nodes_only) {
    commit_graph graph;
    graph_builder build(graph);
    const std::string a = "abcd000000000000000000000000000000000001";
    const std::string b = "abce000000000000000000000000000000000002";
    const std::string c = "abcd000000000000000000000000000000000003";
    commit_summary* found = nullptr;
    {
        mutex_lock hold(graph.lock);
        EXPECT_EQ(graph.find_commit_by_prefix("", &found), prefix_match::none);
        commit_summary* node_a = graph.get_or_add_commit(id_from_text(a));
        // Unloaded: a full id still finds it, a short one does not.
        EXPECT_EQ(graph.find_commit_by_prefix(a, &found), prefix_match::found);
        EXPECT_EQ(found, node_a);
        EXPECT_EQ(graph.find_commit_by_prefix("abcd", &found), prefix_match::none);
        // Filling the node makes it a candidate for short prefixes: the "abcd" that gave none just
        // above finds it below.
        graph.fill_commit(node_a, {}, nullptr, 0, nullptr);
        commit_summary* node_c = graph.get_or_add_commit(id_from_text(c));
        // c shares "abcd" with a, so if a failed node counted, the next lookup would be ambiguous
        // instead of found.
        commit_graph::mark_failed(node_c);
        // The pointer still holds node_a from the full-id lookup; clearing it proves that the
        // short lookup writes it.
        found = nullptr;
        EXPECT_EQ(graph.find_commit_by_prefix("abcd", &found), prefix_match::found);
        EXPECT_EQ(found, node_a);
        // Upper-case digits match a lower-case id.
        EXPECT_EQ(graph.find_commit_by_prefix("ABC", &found), prefix_match::found);
        // The empty prefix fits every loaded node, and a is the only one so far.
        EXPECT_EQ(graph.find_commit_by_prefix("", &found), prefix_match::found);
        // b parts from a at the fourth digit, so once it is loaded "abc" and "" become ambiguous
        // while "abcd" still means a alone.
        graph.fill_commit(graph.get_or_add_commit(id_from_text(b)), {}, nullptr, 0, nullptr);
    }
    mutex_lock hold(graph.lock);
    struct lookup {
        std::string text;
        prefix_match expected;
    };
    // Text that is too long or holds a non-hex character gives none. The full text of c is found
    // although its load failed, since only short prefixes skip such nodes.
    const lookup cases[] = {
        {"", prefix_match::ambiguous}, {"abc", prefix_match::ambiguous},
        {"abcd", prefix_match::found}, {"abce0", prefix_match::found},
        {"abcf", prefix_match::none},  {"abc" + a, prefix_match::none}, // 43 characters
        {a + "0", prefix_match::none},                                  // 41 characters
        {"xyz", prefix_match::none},   {"ab d", prefix_match::none},
        {c, prefix_match::found},      {b, prefix_match::found},
    };
    for (const lookup& l : cases)
        EXPECT_EQ(graph.find_commit_by_prefix(l.text, &found), l.expected) << "'" << l.text << "'";
}

TEST(commit_graph, merge_naming_a_parent_twice_is_linked_once_per_parent) {
    commit_graph graph;
    graph_builder build(graph);
    commit_summary* a = build.commit(1, {}, 100);
    commit_summary* b = build.commit(2, {}, 200);
    commit_summary* other = build.commit(3, {1}, 250);
    commit_summary* merge = build.commit(4, {1, 2, 1}, 300);
    // The repeated parent keeps its own slot, so parent numbers stay as the commit listed them:
    // slots 0 and 2 both hold a.
    EXPECT_EQ(merge->parent_count, 3u);
    EXPECT_EQ(merge->parent(0), a);
    EXPECT_EQ(merge->parent(1), b);
    EXPECT_EQ(merge->parent(2), a);
    // Children are listed in the order they were linked. Had slot 2 been linked as well, merge
    // would appear here twice.
    EXPECT_EQ(children_of(graph, a), (std::vector<commit_summary*>{other, merge}));
    EXPECT_EQ(children_of(graph, b), (std::vector<commit_summary*>{merge}));
    EXPECT_EQ(merge->next_sibling(2), nullptr);
    // A child after the merge continues the list through the merge's link for parent 0.
    commit_summary* late = build.commit(5, {1}, 400);
    EXPECT_EQ(children_of(graph, a), (std::vector<commit_summary*>{other, merge, late}));
}

TEST(commit_graph, subject_is_cut_at_256_bytes) {
    commit_graph graph;
    mutex_lock hold(graph.lock);
    commit_summary* node = graph.get_or_add_commit(numbered_id(1));
    const std::string line(300, 'x');
    graph.set_subject(node, line);
    EXPECT_EQ(std::string(node->subject), line.substr(0, 256));
    // Setting a subject again replaces the old one, with nothing left over from the longer text.
    graph.set_subject(node, "short");
    EXPECT_STREQ(node->subject, "short");
}

TEST(commit_graph, authors_are_interned_by_name_and_email) {
    commit_graph graph;
    mutex_lock hold(graph.lock);
    const uint32_t first = graph.intern_author("Ann", "ann@example.com");
    const uint32_t second = graph.intern_author("Ann", "ann@other.example");
    const uint32_t third = graph.intern_author("Bob", "ann@example.com");
    // Temporary strings with the same content give the same index, so authors are matched by text
    // and not by address.
    EXPECT_EQ(graph.intern_author(std::string("Ann"), std::string("ann@example.com")), first);
    EXPECT_NE(first, second);
    EXPECT_NE(second, third);
    ASSERT_EQ(graph.authors().size(), 3u);
    EXPECT_STREQ(graph.authors()[second].name, "Ann");
    EXPECT_STREQ(graph.authors()[second].email, "ann@other.example");
    // Indexes are dense and follow insertion order: three authors exist, so "P0" gets 3 and "P99"
    // gets 102.
    for (uint32_t i = 0; i < 100; ++i)
        EXPECT_EQ(graph.intern_author("P" + std::to_string(i), "e"), 3 + i);
    // An index handed out early still holds after a hundred more authors.
    EXPECT_EQ(graph.intern_author("Bob", "ann@example.com"), third);
}

namespace {

// The caller must hold the graph lock. A lightweight tag is made by passing the same value for id
// and target.
tag_record* add_loaded_tag(commit_graph& graph, const std::string& name, const ostrel::object_id& id,
                           const ostrel::object_id& target, ostrel::object_type type) {
    tag_record* record = graph.get_or_add_tag(name);
    record->id = id;
    record->target = target;
    record->target_type = type;
    // index_tag receives only the record, so the id and target it files the tag under must be set
    // before this call.
    graph.index_tag(record);
    record->loaded = 1;
    return record;
}

} // namespace

TEST(commit_graph, tags_resolve_to_the_commit_they_designate) {
    commit_graph graph;
    mutex_lock hold(graph.lock);
    const ostrel::object_id commit = numbered_id(1);
    const ostrel::object_id tree = numbered_id(2);
    const ostrel::object_id annotated = numbered_id(10);
    const ostrel::object_id on_tree = numbered_id(11);
    const ostrel::object_id outer = numbered_id(12);
    add_loaded_tag(graph, "light", commit, commit, ostrel::object_type::commit);
    add_loaded_tag(graph, "annotated", annotated, commit, ostrel::object_type::commit);
    add_loaded_tag(graph, "tree", on_tree, tree, ostrel::object_type::tree);
    // Resolving this one takes two steps: id 12 points at tag 10, which points at commit 1.
    add_loaded_tag(graph, "outer", outer, annotated, ostrel::object_type::tag);
    tag_record* unloaded = graph.get_or_add_tag("pending");
    unloaded->id = numbered_id(13);

    EXPECT_EQ(graph.resolve_tag("light"), commit);
    EXPECT_EQ(graph.resolve_tag("annotated"), commit);
    EXPECT_EQ(graph.resolve_tag("outer"), commit);
    // The default id stands for "no commit", and a tag on a tree, an unloaded tag and an unknown
    // name all give it. Only find_tag tells an unloaded tag from a missing one.
    EXPECT_EQ(graph.resolve_tag("tree"), ostrel::object_id{});
    EXPECT_EQ(graph.resolve_tag("pending"), ostrel::object_id{});
    EXPECT_EQ(graph.resolve_tag("missing"), ostrel::object_id{});
    EXPECT_EQ(graph.find_tag("pending"), unloaded);
    EXPECT_EQ(graph.get_or_add_tag("pending"), unloaded);

    // The commit's own tags, then the tags on its annotated tag.
    std::vector<tag_record*> on_commit = graph.tags_pointing_at(commit);
    std::vector<std::string> names;
    for (tag_record* record : on_commit)
        names.push_back(record->name.to_string());
    EXPECT_EQ(names, (std::vector<std::string>{"light", "annotated", "outer"}));
    EXPECT_TRUE(graph.tags_pointing_at(numbered_id(99)).empty());
}

TEST(commit_graph, removed_tag_leaves_every_table_and_keeps_its_twin) {
    commit_graph graph;
    mutex_lock hold(graph.lock);
    const ostrel::object_id commit = numbered_id(1);
    tag_record* first = add_loaded_tag(graph, "v1", commit, commit, ostrel::object_type::commit);
    // The twin shares both id and target with the first tag, so removal has to pick out the record
    // itself and not whatever is filed under that id.
    tag_record* twin = add_loaded_tag(graph, "also-v1", commit, commit, ostrel::object_type::commit);
    graph.remove_tag(twin);
    EXPECT_EQ(graph.find_tag("also-v1"), nullptr);
    EXPECT_EQ(graph.tags_pointing_at(commit), (std::vector<tag_record*>{first}));
    EXPECT_EQ(graph.resolve_tag("v1"), commit);
    graph.remove_tag(first);
    EXPECT_EQ(graph.find_tag("v1"), nullptr);
    // peel_tag is asked by object id, not by name; with both records gone, nothing is left under
    // this id.
    EXPECT_EQ(graph.peel_tag(commit), ostrel::object_id{});
    EXPECT_TRUE(graph.tags_pointing_at(commit).empty());
    // A fresh record under the old name.
    tag_record* again = graph.get_or_add_tag("v1");
    // The removed record is only compared by address here, never read. The new one starts
    // unloaded, so nothing of the old tag's state carries over.
    EXPECT_NE(again, first);
    EXPECT_EQ(again->loaded, 0);
}

TEST(commit_graph, upstream_figures_and_filter_marks) {
    commit_graph graph;
    // A branch without an entry gives empty figures, so callers need no separate check for a
    // missing one.
    EXPECT_EQ(graph.find_branch_upstream("main").upstream, "");
    EXPECT_EQ(graph.find_branch_upstream("main").ahead, 0u);
    string_hash_map<branch_upstream_counts> table;
    table.insert(substring("main"), branch_upstream_counts{"origin/main", 2, 3});
    {
        // The table is filled before the lock is taken and then moved in whole. The scope ends the
        // lock before the lookup and the builder calls below.
        mutex_lock hold(graph.lock);
        graph.replace_upstreams(std::move(table));
    }
    const branch_upstream_counts found = graph.find_branch_upstream("main");
    EXPECT_EQ(found.upstream, "origin/main");
    EXPECT_EQ(found.ahead, 2u);
    EXPECT_EQ(found.behind, 3u);

    graph_builder build(graph);
    // Node 1 is a built commit and node 2 a bare node, so clearing must reach both kinds.
    build.commit(1, {}, 1)->filter_mark = 2;
    build.node(2)->filter_mark = 3;
    graph.clear_filter_marks();
    EXPECT_EQ(build.node(1)->filter_mark, 0);
    EXPECT_EQ(build.node(2)->filter_mark, 0);
}
