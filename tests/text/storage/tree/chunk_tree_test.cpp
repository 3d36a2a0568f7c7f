// The chunk tree against a plain vector of chunks: sums, the counts and line breaks kept per slot,
// locate and rows, the node chain, red-black rules and node fill after random inserts, erasures and
// slot replacements, and the node-boundary cases.
#include "text/storage/model/token_storage.h"
#include "text/storage/support/chunk_walk.h"
#include "text/storage/support/test_lexer.h"
#include "text/storage/support/test_seed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Chunks made by hand, owned by the pool.
class chunk_pool {
public:
    chunk* make(const std::u32string& text) {
        // Allocating uint64_t keeps the header aligned, and the characters follow it in the same
        // block. When the vector grows only the owning pointers move, so chunks already handed out
        // stay where they are.
        auto& memory = blocks_.emplace_back(new uint64_t[(sizeof(chunk) + text.size() * 4 + 7) / 8 + 1]);
        auto* c = reinterpret_cast<chunk*>(memory.get());
        c->scope = nullptr;
        c->width = 0;
        c->flags = 0;
        // One byte again, so hand-made texts must stay within 255 characters.
        c->count = uint8_t(text.size());
        c->misspellings = 0;
        std::memcpy(c->characters(), text.data(), text.size() * 4);
        return c;
    }

private:
    std::vector<std::unique_ptr<uint64_t[]>> blocks_;
};

struct tree_fixture {
    test_syntax_loader loader;
    SP<Syntax> syntax = make_sp<Syntax>(&loader);
    TokenStorage storage{syntax};
    // A reference into storage, so it has to be declared after it. Edits made through it bypass
    // the storage's own insert and replace.
    chunk_tree& tree = storage.tree();
};

// Finds a chunk by its number across nodes with a plain walk of the chain, independent of the
// tree's own searches. With nodes of 3 and 5 chunks, index 3 gives slot 0 of the second node, not
// the slot past the end of the first. An index equal to the total gives the end cursor.
chunk_cursor cursor_of(chunk_tree& tree, size_t index) {
    for (chunk_node* node = tree.first(); node; node = node->next) {
        if (index < node->count)
            return {node, uint32_t(index), 0};
        index -= node->count;
    }
    return tree.end_cursor();
}

// Black height of the subtree, or -1 after reporting a broken rule.
int check_red_black(chunk_node* node, chunk_node* parent) {
    // A missing child counts as one black level; colour 1 is black and 0 is red.
    if (!node)
        return 1;
    EXPECT_EQ(node->parent, parent);
    if (node->colour == 0) {
        EXPECT_TRUE(!node->left || node->left->colour == 1) << "red node with a red child";
        EXPECT_TRUE(!node->right || node->right->colour == 1) << "red node with a red child";
    }
    const int left = check_red_black(node->left, node);
    const int right = check_red_black(node->right, node);
    EXPECT_EQ(left, right) << "black heights differ";
    // Only black nodes add to the height. A broken rule is reported by EXPECT and the walk goes
    // on, so one run can show several.
    return left + (node->colour == 1 ? 1 : 0);
}

void in_order(chunk_node* node, std::vector<chunk_node*>& out) {
    if (!node)
        return;
    in_order(node->left, out);
    out.push_back(node);
    in_order(node->right, out);
}

// Adds up the chunks of the whole subtree again, without reading the sums the nodes keep, so it
// can be held against node_total.
chunk_sums brute_sums(chunk_node* node) {
    if (!node)
        return {};
    chunk_sums sums;
    for (uint32_t i = 0; i < node->count; ++i)
        sums.add(chunk_contribution(*node->chunks[i]));
    sums.add(brute_sums(node->left));
    sums.add(brute_sums(node->right));
    return sums;
}

// Compares the tree with a model: expected lists the chunks in order and text is their characters
// joined. Structure is checked first, then totals, then lookups at random positions. A failed
// ASSERT leaves only this function, so the caller has to look for failures itself.
void check_tree(tree_fixture& f, const std::vector<chunk*>& expected, const std::u32string& text,
                std::mt19937& random) {
    chunk_tree& tree = f.tree;
    // An empty tree has a root as well: one node with no chunks.
    ASSERT_TRUE(tree.root());
    EXPECT_EQ(tree.root()->colour, 1u);
    check_red_black(tree.root(), nullptr);

    std::vector<chunk_node*> nodes;
    in_order(tree.root(), nodes);
    std::vector<chunk_node*> chain;
    for (chunk_node* n = tree.first(); n; n = n->next) {
        EXPECT_EQ(n->prev, chain.empty() ? nullptr : chain.back());
        chain.push_back(n);
    }
    // Must stop here on a mismatch, since the checks below take chain.back() and index into nodes.
    ASSERT_EQ(chain, nodes) << "the node chain follows the tree order";
    EXPECT_EQ(tree.last(), chain.back());
    for (chunk_node* n : nodes) {
        EXPECT_LE(n->count, chunk_node_capacity);
        if (nodes.size() > 1)
            EXPECT_GT(n->count, 0u) << "only a lone node may be empty";
        chunk_sums own;
        for (uint32_t i = 0; i < n->count; ++i) {
            own.add(chunk_contribution(*n->chunks[i]));
            // The node repeats each chunk's count and line break beside the pointer, and these
            // copies must follow when slots shift.
            EXPECT_EQ(n->chunk_counts[i], n->chunks[i]->count) << "slot " << i;
            EXPECT_EQ(n->line_break_flags[i] != 0, n->chunks[i]->is_line_break()) << "slot " << i;
        }
        EXPECT_EQ(own, n->own);
        EXPECT_EQ(tree.node_total(n), brute_sums(n));
    }
    ASSERT_EQ(all_chunks(tree), expected);

    uint64_t utf8 = 0, utf16 = 0;
    // Starts at 1 because a text without a line feed is still one line.
    int64_t lines = 1;
    for (char32_t c : text) {
        utf8 += utf8_units(c);
        utf16 += utf16_units(c);
        lines += c == U'\n';
    }
    const chunk_sums totals = tree.totals();
    EXPECT_EQ(f.storage.size(), int64_t(text.size()));
    EXPECT_EQ(totals.utf8, utf8);
    EXPECT_EQ(totals.utf16, utf16);
    EXPECT_EQ(f.storage.line_count(), lines);

    // A walk from a node's start finds what descending finds, a few nodes either way. The hint
    // stays for the probes below and must be gone once the tree changes.
    std::uniform_int_distribution<int64_t> any(0, int64_t(text.size()));
    chunk_node* hinted = nodes[random() % nodes.size()];
    const int64_t hinted_start = chunk_tree_offset(tree, hinted);
    tree.set_walk_hint(hinted, hinted_start);
    for (int probe = 0; probe < 12; ++probe) {
        // The probe lies at most 3000 characters either side of the hinted node's start, clamped
        // to the text.
        const int64_t p =
            std::clamp<int64_t>(hinted_start + int64_t(random() % 6001) - 3000, 0, int64_t(text.size()));
        chunk_cursor walked;
        // walk_to may decline, and then there is nothing to compare; when it does answer, it must
        // agree with descend.
        if (tree.walk_to(p, walked))
            EXPECT_TRUE(walked == tree.descend(p)) << "position " << p;
    }

    // Random positions, then steps of one either way through the locate cache.
    f.storage.invalidate_locate_cache();
    int64_t position = any(random);
    for (int probe = 0; probe < 12; ++probe) {
        // Twelve probes make three random jumps, each followed by three single steps that stay
        // close to the previous position.
        if (probe % 4 == 0)
            position = any(random);
        else
            position = std::clamp<int64_t>(position + (random() % 2 ? 1 : -1), 0, int64_t(text.size()));
        // Rows read the counts and line breaks the nodes keep beside their chunks.
        const int64_t row = std::count(text.begin(), text.begin() + position, U'\n');
        EXPECT_EQ(f.storage.row_at(position), row) << "position " << position;
        // Searching from position - 1 leaves out a line feed at position itself, which still
        // belongs to the row it ends. In "ab\ncd" position 3 finds the feed at 2 and starts at 3,
        // while position 2 finds none and starts at 0. Position 0 is handled apart, as a feed at
        // index 0 would otherwise match.
        const size_t row_begin = text.rfind(U'\n', position == 0 ? 0 : size_t(position - 1));
        EXPECT_EQ(f.storage.row_start(row),
                  position == 0 || row_begin == std::u32string::npos ? 0 : int64_t(row_begin) + 1)
            << "row " << row;
        const chunk_cursor c = f.storage.locate(position);
        // The end of the text is a valid position but has no character to compare.
        if (position == int64_t(text.size())) {
            EXPECT_TRUE(tree.is_end(c)) << position;
            continue;
        }
        ASSERT_FALSE(tree.is_end(c)) << position;
        EXPECT_EQ(tree.chunk_at(c)->characters()[c.offset], text[size_t(position)])
            << "position " << position;
        // Rebuilds the position from the cursor: the characters before the node, those in earlier
        // slots and the offset in the chunk.
        EXPECT_EQ(
            chunk_tree_offset(tree, c.node) +
                [&] {
                    int64_t before = 0;
                    for (uint32_t i = 0; i < c.index; ++i)
                        before += c.node->chunks[i]->count;
                    return before;
                }() +
                c.offset,
            position);
    }
}

std::u32string join(const std::vector<chunk*>& chunks) {
    std::u32string text;
    for (const chunk* c : chunks)
        text.append(c->characters(), c->count);
    return text;
}

TEST(chunk_tree, random_inserts_and_erasures_match_a_vector_of_chunks) {
    const uint32_t seed = test_seed("chunk tree differential");
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);

    // Declared before the fixture so that it is destroyed after it, as the tree holds plain
    // pointers to these chunks.
    chunk_pool pool;
    std::vector<chunk*> kinds;
    kinds.push_back(pool.make(U"\n"));
    kinds.push_back(pool.make(U"\t\t"));
    kinds.push_back(pool.make(U"int "));
    // One character that takes four UTF-8 and two UTF-16 units, so the three sums can't be
    // mistaken for each other.
    kinds.push_back(pool.make(U"\U0001F600x"));
    // Values at the edges of the encodings: 0x7FF is the last with two UTF-8 bytes, 0x800 the
    // first with three, and 0x110000 lies just past the last code point.
    kinds.push_back(pool.make(U"\x110000\xE9\x7FF\x800"));
    for (int i = 0; i < 20; ++i) {
        std::u32string text;
        const int n = 1 + int(random() % 6);
        for (int k = 0; k < n; ++k)
            text.push_back(char32_t(U'a' + random() % 26));
        kinds.push_back(pool.make(text));
    }

    tree_fixture f;
    std::vector<chunk*> expected;
    for (int step = 0; step < 600; ++step) {
        // Out of 100, values 0 to 54 insert, 55 to 69 replace one slot and 70 to 99 erase. An
        // empty model forces an insertion.
        const uint32_t op = random() % 100;
        const bool insert = expected.empty() || op < 55;
        if (!insert && op < 70) {
            // One chunk replaced by a few in its own node, as an insertion left unlexed does.
            const size_t at = random() % expected.size();
            const chunk_cursor c = cursor_of(f.tree, at);
            std::vector<chunk*> chunks(1 + random() % 3);
            for (chunk*& k : chunks)
                k = kinds[random() % kinds.size()];
            // The slot being replaced is freed, hence the - 1. A replacement that doesn't fit its
            // node is skipped and the step ends without a check.
            if (c.node->count - 1 + chunks.size() > chunk_node_capacity)
                continue;
            f.tree.replace_slot(c.node, c.index, chunks.data(), chunks.size());
            expected.erase(expected.begin() + std::ptrdiff_t(at));
            expected.insert(expected.begin() + std::ptrdiff_t(at), chunks.begin(), chunks.end());
        } else if (insert) {
            // Mostly short insertions, sometimes several nodes' worth.
            const size_t count = random() % 10 == 0 ? 1 + random() % 1200 : 1 + random() % 40;
            std::vector<chunk*> chunks(count);
            for (chunk*& c : chunks)
                c = kinds[random() % kinds.size()];
            // May equal the size, which appends at the end cursor.
            const size_t at = random() % (expected.size() + 1);
            f.tree.insert_chunks(cursor_of(f.tree, at), chunks.data(), chunks.size());
            expected.insert(expected.begin() + std::ptrdiff_t(at), chunks.begin(), chunks.end());
        } else {
            const size_t from = random() % expected.size();
            // One time in ten the span reaches the end of the tree, which also covers emptying it
            // when from is 0.
            const size_t span = random() % 10 == 0 ? expected.size() : 1 + random() % 300;
            const size_t to = std::min(expected.size(), from + span);
            const chunk_cursor result = f.tree.erase_chunks(cursor_of(f.tree, from), cursor_of(f.tree, to));
            expected.erase(expected.begin() + std::ptrdiff_t(from), expected.begin() + std::ptrdiff_t(to));
            // The returned cursor must name the chunk that followed the erased range, in the form
            // cursor_of gives: slot 0 of the next node rather than the end of the one before.
            const chunk_cursor follows = cursor_of(f.tree, from);
            EXPECT_EQ(result.node, follows.node);
            EXPECT_EQ(result.index, follows.index);
        }
        f.storage.invalidate_locate_cache();
        check_tree(f, expected, join(expected), random);
        // Stops at the first bad step, since later ones would only repeat the damage. The trace
        // adds the seed that reproduces it.
        if (HasFailure())
            FAIL() << "step " << step;
    }
}

std::vector<uint32_t> node_counts(chunk_tree& tree) {
    std::vector<uint32_t> counts;
    for (chunk_node* n = tree.first(); n; n = n->next)
        counts.push_back(n->count);
    return counts;
}

TEST(chunk_tree, node_boundaries) {
    chunk_pool pool;
    chunk* letter = pool.make(U"a");
    // The same pointer in each slot is enough, as only node counts are compared. The largest
    // insertion below reads C + C + 300 pointers, so C may be at most 850 with this size.
    const std::vector<chunk*> many(2000, letter);

    struct boundary_case {
        const char* name;
        // A plain function pointer takes only lambdas without captures; they can still use C
        // because it is a constant expression.
        void (*act)(chunk_tree& tree, const std::vector<chunk*>& many);
        std::vector<uint32_t> expected;
    };
    // C pointers fill a node; neighbours merge up to C - 1.
    constexpr uint32_t C = chunk_node_capacity;
    // The cases rest on both facts: a node of 300 must fit, and counts such as C - 248 must not go
    // below zero.
    static_assert(chunk_node_merge_limit == C - 1 && C > 300);
    const boundary_case cases[] = {
        {"C pointers fill one node",
         [](chunk_tree& t, const std::vector<chunk*>& m) { t.insert_chunks(t.end_cursor(), m.data(), C); },
         {C}},
        {"pointer C + 1 starts a second node",
         [](chunk_tree& t, const std::vector<chunk*>& m) {
             t.insert_chunks(t.end_cursor(), m.data(), C + 1);
         },
         {C, 1}},
        {"the tail of a full node moves into a next node with room",
         [](chunk_tree& t, const std::vector<chunk*>& m) {
             t.insert_chunks(t.end_cursor(), m.data(), C + 108);
             // The first node keeps C - 92 chunks and gains one. Its tail of 92 joins the 108 in
             // the next node, which makes 200.
             t.insert_chunks({t.first(), C - 92, 0}, m.data(), 1);
         },
         {C - 91, 200}},
        {"a tail that does not fit the next node gets a new node",
         [](chunk_tree& t, const std::vector<chunk*>& m) {
             t.insert_chunks(t.end_cursor(), m.data(), C + C - 92);
             // The tail is 192 and the next node already holds C - 92. Together they would be C +
             // 100, so the tail gets its own node.
             t.insert_chunks({t.first(), C - 192, 0}, m.data(), 1);
         },
         {C - 191, 192, C - 92}},
        // Nodes of C - 247 and 246 (or 247) before a node of 300; the hint sits on the first when an
        // insertion moves on to the last.
        {"neighbours that fill C - 1 merge",
         [](chunk_tree& t, const std::vector<chunk*>& m) {
             t.insert_chunks(t.end_cursor(), m.data(), C + C + 300);
             // Leaves C - 248 in the first node; the insertion two lines down makes it C - 247.
             t.erase_chunks({t.first(), 0, 0}, {t.first(), 248, 0});
             // Leaves 246 in the second node, so the pair comes to C - 1, exactly the merge limit.
             t.erase_chunks({t.first()->next, 0, 0}, {t.first()->next, C - 246, 0});
             t.insert_chunks({t.first(), t.first()->count, 0}, m.data(), 1);
             // The new chunk goes ahead of the 300 and ends up in a node of its own, the 1 in the
             // expected counts.
             t.insert_chunks({t.last(), 0, 0}, m.data(), 1);
         },
         {C - 1, 1, 300}},
        {"neighbours that would fill C stay apart",
         [](chunk_tree& t, const std::vector<chunk*>& m) {
             t.insert_chunks(t.end_cursor(), m.data(), C + C + 300);
             t.erase_chunks({t.first(), 0, 0}, {t.first(), 248, 0});
             // One chunk fewer is erased than in the case above, leaving 247. The pair would make
             // C, which fits a node but exceeds the merge limit.
             t.erase_chunks({t.first()->next, 0, 0}, {t.first()->next, C - 247, 0});
             t.insert_chunks({t.first(), t.first()->count, 0}, m.data(), 1);
             t.insert_chunks({t.last(), 0, 0}, m.data(), 1);
         },
         {C - 247, 247, 1, 300}},
        {"erasing everything leaves one empty node",
         [](chunk_tree& t, const std::vector<chunk*>& m) {
             t.insert_chunks(t.end_cursor(), m.data(), 1500);
             // The tree keeps one node with a count of 0, so first and root remain usable after
             // the text is gone.
             t.erase_chunks(t.begin_cursor(), t.end_cursor());
         },
         {0}},
    };
    for (const boundary_case& c : cases) {
        tree_fixture f;
        c.act(f.tree, many);
        EXPECT_EQ(node_counts(f.tree), c.expected) << c.name;
        // Splits and merges rebalance the tree, and the root has to be black after each of them.
        EXPECT_EQ(f.tree.root()->colour, 1u) << c.name;
    }
}

TEST(chunk_tree, empty_tree_and_clamped_positions) {
    tree_fixture f;
    EXPECT_EQ(f.storage.size(), 0);
    EXPECT_EQ(f.storage.line_count(), 1);
    EXPECT_EQ(f.tree.first(), f.tree.last());
    // With no text, positions before, at and past the start are all clamped to the same cursor.
    for (int64_t position : {-5, 0, 3})
        EXPECT_EQ(f.storage.locate(position), (chunk_cursor{f.tree.first(), 0, 0})) << position;

    chunk_pool pool;
    chunk* c = pool.make(U"ab\U0001F600\x110000");
    f.tree.insert_chunks(f.tree.end_cursor(), &c, 1);
    f.storage.invalidate_locate_cache();
    // "ab" gives 2, U+1F600 gives 4 and 0x110000 is counted as 3; in UTF-16 the same characters
    // give 2, 2 and 1.
    EXPECT_EQ(f.tree.totals().utf8, 2u + 4 + 3);
    EXPECT_EQ(f.tree.totals().utf16, 2u + 2 + 1);
    EXPECT_EQ(f.storage.locate(-5), (chunk_cursor{f.tree.first(), 0, 0}));
    // The chunk has four characters, so position 4 is the end, while -5 is clamped to the start.
    EXPECT_TRUE(f.tree.is_end(f.storage.locate(4)));
}

} // namespace
