// Scope queries of the storage and phantom placement, on texts built from runs with chosen scopes.
#include "text/scopes/selectors/scope_selector_cache.h"
#include "text/storage/support/chunk_walk.h"
#include "text/storage/support/counted_phantom.h"
#include "text/storage/support/storage_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Checks the queries that read token scopes and the bookkeeping that keeps phantoms in step with
// the text. For most scope queries, each token's text and scope become one run, and a storage
// built straight from those runs has known chunk boundaries, so expected positions can be worked
// out by hand. The phantom tests edit a lexed fixture instead and compare two views that must
// agree, the sorted phantom list and the phantom chunks met in the tree. A counter handed to the
// phantom objects shows when the storage destroys them.
struct token {
    std::u32string text;
    const char* scope;
};

// A storage whose chunks are exactly the given tokens, taken as lexed.
struct scoped_storage {
    // The syntax takes the loader's address, so the loader is declared first; the storage is last
    // and is therefore destroyed before both.
    test_syntax_loader loader;
    SP<Syntax> syntax = make_sp<Syntax>(&loader);
    std::u32string text;
    std::unique_ptr<TokenStorage> storage;

    explicit scoped_storage(const std::vector<token>& tokens) {
        for (const token& t : tokens)
            text += t.text;
        // The whole text is joined before any run is cut, because appending may move the
        // characters the runs point at.
        std::vector<token_run> runs;
        size_t at = 0;
        for (const token& t : tokens) {
            token_run run;
            run.begin = text.data() + at;
            run.end = run.begin + t.text.size();
            run.scope = test_scope(t.scope);
            runs.push_back(run);
            at += t.text.size();
        }
        storage = TokenStorage::create_from_runs(syntax, runs.data(), runs.size());
    }
};

TEST(token_storage_scopes, scope_at_reads_the_last_character_at_the_end_and_the_top_scope_when_empty) {
    scoped_storage s({{U"ab", "source.x string.y "}, {U"c", "source.x "}});
    EXPECT_EQ(s.storage->scope_name(0).to_string(), "source.x string.y ");
    EXPECT_EQ(s.storage->scope_name(2).to_string(), "source.x ");
    EXPECT_EQ(s.storage->scope_at(3), test_scope("source.x ")) << "the size reads the last character";
    storage_fixture empty;
    EXPECT_EQ(empty.storage.scope_at(0), test_scope("source.test"));
    EXPECT_EQ(empty.storage.scope_at_iterator(empty.storage.iterator_at(0)), test_scope("source.test"));
}

// At 0 the scope holds string.y, so the excluded string gives 0 for the same selector that scores
// at 2. A selector that cannot be parsed also scores 0, and that outcome is cached: two lookups
// add one entry.
TEST(token_storage_scopes, match_selector_scores_and_keeps_each_selector_once) {
    scoped_storage s({{U"ab", "source.x string.y "}, {U"c", "source.x "}});
    EXPECT_EQ(s.storage->match_selector(0, "string"), 64u);
    EXPECT_EQ(s.storage->match_selector(2, "source - string"), 8u);
    EXPECT_EQ(s.storage->match_selector(0, "source - string"), 0u);
    const size_t before = s.storage->cached_selector_count();
    EXPECT_EQ(s.storage->match_selector(0, "(string"), 0u);
    EXPECT_EQ(s.storage->match_selector(1, "(string"), 0u);
    EXPECT_EQ(s.storage->cached_selector_count(), before + 1) << "an unparsable selector is parsed once";
}

TEST(token_storage_scopes, selector_extent_runs_over_matching_tokens) {
    scoped_storage s({{U"ab", "string "}, {U"cd", "string "}, {U"ef", "source "}, {U"gh", "string "}});
    // The phantom sits exactly between the two leading string tokens, so the extent 0 to 4 has to
    // pass over its chunk.
    s.storage->add_phantom(nullptr, 1, {2, 2}, nullptr, 0);
    struct extent_case {
        int64_t position;
        bool found;
        int64_t a;
        int64_t b;
    };
    // Position 4 belongs to ef yet finds ab and cd, which end there, while 6 starts gh and yields
    // 6 to 8. Position 8 fails although the last token matches.
    const std::vector<extent_case> cases = {
        {1, true, 0, 4},                    // a matching token extends both ways, over the phantom
        {4, true, 0, 4},                    // the first position of a non-matching token after matching ones
        {5, false, 0, 0},                   // inside a non-matching token
        {6, true, 6, 8},  {8, false, 0, 0}, // the end
    };
    for (const extent_case& c : cases) {
        text_region out{-7, -7};
        EXPECT_EQ(s.storage->selector_extent(c.position, "string", out), c.found) << c.position;
        if (c.found) {
            EXPECT_EQ(out.a, c.a) << c.position;
            EXPECT_EQ(out.b, c.b) << c.position;
            EXPECT_EQ(out.xpos, -1.0);
        }
    }
    text_region out;
    EXPECT_FALSE(s.storage->selector_extent(0, "comment", out)) << "no matching token at all";
}

TEST(token_storage_scopes, scope_extent_takes_tokens_whose_scope_starts_with_the_one_found) {
    scoped_storage s(
        {{U"ab", "source.t meta.m "}, {U"cd", "source.t meta.m string.s "}, {U"ef", "source.t "}});
    struct extent_case {
        int64_t position;
        bool at_position;
        int64_t a;
        int64_t b;
    };
    // With true the token holding the position sets the scope: 3 lies in cd, whose longer scope
    // does not begin either neighbour's, so the result is 2 to 4. At a boundary, false gives the
    // extent of the token that ends there: 2 yields 0 to 4, as ab does, and 6 uses the last token,
    // whose scope begins all three.
    const std::vector<extent_case> cases = {
        {1, true, 0, 4},  {3, true, 2, 4}, {0, false, 0, 4},
        {2, false, 0, 4}, {5, true, 0, 6}, {6, false, 0, 6},
    };
    for (const extent_case& c : cases) {
        const text_region r = s.storage->scope_extent(c.position, c.at_position);
        EXPECT_EQ(r.a, c.a) << c.position << " " << c.at_position;
        EXPECT_EQ(r.b, c.b) << c.position << " " << c.at_position;
    }
    storage_fixture empty;
    const text_region whole = empty.storage.scope_extent(0, true);
    EXPECT_EQ(whole.a, 0);
    EXPECT_EQ(whole.b, 0);
}

TEST(token_storage_scopes, find_selector_skips_lone_slashes) {
    scoped_storage s({{U"<", "text.html meta.tag punctuation "},
                      {U"/", "text.html meta.tag "},
                      {U"div", "text.html meta.tag entity "},
                      {U">", "text.html meta.tag "},
                      {U" text", "text.html "}});
    atom_table atoms;
    const scope_selector tag("meta.tag", atoms);
    struct find_case {
        int64_t position;
        bool forward;
        int64_t distance;
        int64_t found;
    };
    // The five tokens start at 0, 1, 2, 5 and 6. Forward from 1 the slash matches meta.tag but is
    // passed over, giving 2, which a distance of 1 does not reach. Backward from 7 the result is
    // 5, a token start, again out of reach at distance 1. Backward from 2 finds the token starting
    // at 2 itself.
    const std::vector<find_case> cases = {
        {1, true, 10, 2},  {0, true, 10, 0},  {1, true, 1, -1}, {6, true, 5, -1},
        {7, false, 10, 5}, {7, false, 1, -1}, {2, false, 1, 2}, {1, false, 5, 0},
    };
    for (const find_case& c : cases)
        EXPECT_EQ(s.storage->find_selector(c.position, tag, c.forward, c.distance), c.found)
            << c.position << (c.forward ? " forward " : " backward ") << c.distance;
}

// The first call records its answer in two flag bits beside those already set. A negative answer
// is kept too: tested is set while matched is not.
TEST(token_storage_scopes, token_in_source_code_tests_once_and_keeps_other_flags) {
    struct source_case {
        const char* scope;
        bool source;
    };
    for (const source_case& c :
         {source_case{"source.c meta.block ", true}, source_case{"source.c comment.line ", false},
          source_case{"text.plain ", false}}) {
        chunk token{};
        token.scope = test_scope(c.scope);
        token.flags = chunk_flag::blank;
        EXPECT_EQ(token_in_source_code(token), c.source) << c.scope;
        EXPECT_TRUE(token.flags & chunk_flag::indent_tested);
        EXPECT_EQ(bool(token.flags & chunk_flag::indent_matched), c.source);
        EXPECT_TRUE(token.flags & chunk_flag::blank);
        // The kept answer wins over the scope from now on.
        token.scope = test_scope(c.source ? "comment " : "source ");
        EXPECT_EQ(token_in_source_code(token), c.source);
    }
}

TEST(token_storage_phantoms, adding_inside_a_token_splits_it_and_erasing_joins_it_again) {
    storage_fixture f(U"hello world;\nfoo bar\n");
    // Chunks are interned, so comparing pointers proves that the rejoined token is the original
    // chunk and not an equal copy.
    const std::vector<chunk*> before = all_chunks(f.storage.tree());
    int destroyed = 0;
    // 2 falls inside hello, 6 at the start of a word, 13 at the start of the second line, and 0
    // and 21 at the two ends of the text.
    for (const int64_t at : {2, 6, 0, 13, 21}) {
        f.storage.add_phantom(&f, 7, {at, at}, std::make_unique<counted_phantom>(&destroyed), 0);
        EXPECT_EQ(f.text(), U"hello world;\nfoo bar\n") << at;
        f.storage.erase_phantoms(&f);
        EXPECT_EQ(all_chunks(f.storage.tree()), before) << "the same interned chunks again after " << at;
    }
    EXPECT_EQ(destroyed, 5);
    // Split, then edited elsewhere and erased: the halves still join.
    f.storage.add_phantom(&f, 8, {2, 2}, std::make_unique<counted_phantom>(&destroyed), 0);
    // The x goes between the a and r of bar and is taken out again, so the text is back to the
    // original after two edits.
    f.insert(19, U"x");
    f.replace(19, 20, U"");
    f.storage.erase_phantoms(&f);
    EXPECT_EQ(all_chunks(f.storage.tree()), before);
}

TEST(token_storage_phantoms, ties_keep_addition_order_and_blocks_go_first) {
    storage_fixture f(U"abc def");
    int destroyed = 0;
    const char keys[4] = {};
    auto add = [&](int key, text_region region, uint8_t kind) {
        f.storage.add_phantom(&keys[key], uint64_t(key + 1), region,
                              std::make_unique<counted_phantom>(&destroyed), kind);
    };
    add(0, {4, 4}, 0);
    add(1, {4, 4}, 2);
    add(2, {4, 4}, 3);
    add(3, {6, 2}, 1);
    // Order is by region first, so the phantom added last leads with start 2. Of the three at 4,
    // kind 3 moves to the front, while kinds 0 and 2 stay in order of addition.
    const std::vector<phantom_record>& list = f.storage.phantoms();
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].key, &keys[3]) << "(6, 2) is stored as (2, 6)";
    EXPECT_EQ(list[0].start, 2);
    EXPECT_EQ(list[0].end, 6);
    EXPECT_EQ(list[1].key, &keys[2]) << "kind 3 goes first among identical regions";
    EXPECT_EQ(list[2].key, &keys[0]);
    EXPECT_EQ(list[3].key, &keys[1]);
    std::vector<const chunk*> in_tree;
    for (const chunk* c : all_chunks(f.storage.tree()))
        if (c->is_phantom())
            in_tree.push_back(c);
    ASSERT_EQ(in_tree.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(in_tree[i], list[i].chunk_ptr()) << i;
    EXPECT_EQ(in_tree[0]->scope, test_scope("source.test")) << "phantoms carry the top-level scope";
    const text_region region = f.storage.phantom_region(&keys[3]);
    EXPECT_EQ(region.a, 2);
    EXPECT_EQ(region.b, 6);
    const text_region none = f.storage.phantom_region(&f);
    EXPECT_EQ(none.a, -1);
    EXPECT_EQ(none.b, -1);
    EXPECT_EQ(none.xpos, -1.0);
    // Erases the three phantoms at 4 and leaves the region 2 to 6, although 4 lies inside it.
    f.storage.erase_phantoms_at(4);
    EXPECT_EQ(f.storage.phantoms().size(), 1u);
    EXPECT_EQ(destroyed, 3);
}

TEST(token_storage_phantoms, edits_move_and_drop_phantoms) {
    int destroyed = 0;
    storage_fixture f(U"0123456789");
    const char keys[3] = {};
    f.storage.add_phantom(&keys[0], 1, {5, 5}, std::make_unique<counted_phantom>(&destroyed), 0);
    f.storage.add_phantom(&keys[1], 2, {3, 6}, std::make_unique<counted_phantom>(&destroyed), 0);
    f.storage.add_phantom(&keys[2], 3, {20, 30}, std::make_unique<counted_phantom>(&destroyed), 0);
    EXPECT_EQ(f.storage.phantom_region(&keys[2]).a, 10) << "clamped to the size";
    // Position 5 is inside the region 3 to 6, so the two characters stretch it to 3 to 8.
    f.insert(5, U"ab");
    EXPECT_EQ(f.storage.phantom_region(&keys[0]).a, 5)
        << "typing at an empty phantom leaves it before the text";
    // This insert pushes both: the region becomes 4 to 9 and the empty phantom goes from 5 to 6.
    f.insert(3, U"x");
    EXPECT_EQ(f.storage.phantom_region(&keys[1]).a, 4) << "typing at a region's start moves the region";
    EXPECT_EQ(f.storage.phantom_region(&keys[1]).b, 9);
    // The text is now 012x34ab56789. Deleting 2 to 11 covers the region 4 to 9 entirely, so its
    // object is destroyed, and pulls the empty phantom from 6 back to 2.
    f.replace(2, 11, U"");
    EXPECT_EQ(f.storage.phantom_region(&keys[1]).a, -1) << "a region deleted whole goes";
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(f.storage.phantom_region(&keys[0]).a, 2) << "an empty phantom survives at the deletion point";
    EXPECT_EQ(f.text(), U"0189");
}

TEST(token_storage_phantoms, regions_that_become_equal_reorder_their_chunks_too) {
    int destroyed = 0;
    storage_fixture f(U"abc def ghi jkl");
    const char keys[2] = {};
    f.storage.add_phantom(&keys[0], 1, {4, 6}, std::make_unique<counted_phantom>(&destroyed), 1);
    f.storage.add_phantom(&keys[1], 2, {4, 9}, std::make_unique<counted_phantom>(&destroyed), 3);
    // Deleting 6 to 12 cuts the end of the second region from 9 to 6, so both are now 4 to 6. The
    // tie rule then applies to regions that differed when they were added, and the chunks in the
    // tree must follow the new list order.
    f.replace(6, 12, U"");
    const std::vector<phantom_record>& list = f.storage.phantoms();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].key, &keys[1]) << "now identical, the block goes first";
    std::vector<const chunk*> in_tree;
    for (const chunk* c : all_chunks(f.storage.tree()))
        if (c->is_phantom())
            in_tree.push_back(c);
    ASSERT_EQ(in_tree.size(), 2u);
    EXPECT_EQ(in_tree[0], list[0].chunk_ptr());
    EXPECT_EQ(in_tree[1], list[1].chunk_ptr());
}

TEST(token_storage_phantoms, refresh_reports_changed_objects_and_the_storage_destroys_the_rest) {
    // Declared outside the inner block so that the count can still be read once the storage is
    // gone.
    int destroyed = 0;
    {
        storage_fixture f(U"one two\nthree\n");
        f.storage.add_phantom(&f, 1, {4, 4}, std::make_unique<counted_phantom>(&destroyed, false), 2);
        EXPECT_FALSE(f.storage.refresh_phantoms());
        f.storage.add_phantom(&f, 2, {9, 9}, std::make_unique<counted_phantom>(&destroyed, true), 2);
        // Marks left by earlier steps are cleared, so a mark seen after the refresh was set by it.
        for (chunk_node* node = f.storage.tree().first(); node; node = node->next)
            node->layout_dirty = 0;
        EXPECT_TRUE(f.storage.refresh_phantoms());
        const chunk* changed = f.storage.phantoms().back().chunk_ptr();
        for (chunk_node* node = f.storage.tree().first(); node; node = node->next) {
            const bool holds = std::count(node->chunks, node->chunks + node->count, changed) == 1;
            EXPECT_EQ(bool(node->layout_dirty), holds) << "only the changed phantom's node is laid out again";
        }
        f.storage.set_syntax(make_sp<Syntax>(&f.loader));
        EXPECT_EQ(f.storage.phantoms().size(), 2u) << "a syntax switch keeps the phantoms";
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 2);
}

} // namespace
