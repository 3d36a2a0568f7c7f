// The scope name table: interning, dense ids across rehashes and shared copies.
#include "core/memory/memory_arena.h"
#include "text/scopes/names/scope_name_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Checks that the scope name table stores each text once, numbers entries from 0 in order of
// interning and keeps entry pointers valid. Lookups that only find must not add entries, growth
// must leave pointers and ids unchanged, and a copied table must share existing entries while
// numbering its own additions separately.
TEST(scope_name_table, interns_each_text_once_with_ids_in_order) {
    memory_arena arena(4096, 4096);
    scope_name_table table(arena);
    const scope_name* empty = table.intern("");
    const scope_name* source = table.intern("source.shell ");
    const scope_name* again = table.intern(std::string("source.shell "));
    EXPECT_EQ(empty->id, 0u);
    EXPECT_EQ(empty->length, 0u);
    EXPECT_EQ(source->id, 1u);
    EXPECT_EQ(again, source);
    EXPECT_EQ(table.count(), 2u);
    EXPECT_EQ(source->text().to_string(), "source.shell ");
    EXPECT_EQ(reinterpret_cast<uintptr_t>(source) % 8, 0u);
    EXPECT_EQ(table.find("comment "), nullptr);
    EXPECT_EQ(table.find(""), empty);
}

TEST(scope_name_table, ids_stay_dense_and_entries_stable_through_rehashes) {
    memory_arena arena(1024, 65536);
    scope_name_table table(arena);
    std::vector<const scope_name*> entries;
    for (int i = 0; i < 5000; ++i)
        entries.push_back(table.intern("scope." + std::to_string(i) + " "));
    EXPECT_EQ(table.count(), 5000u);
    // At most half the slots may be in use, so 5000 entries need a capacity of at least 10000.
    EXPECT_GE(table.capacity(), 2 * table.count());
    std::set<uint32_t> ids;
    for (uint32_t slot = 0; slot < table.capacity(); ++slot) {
        if (const scope_name* entry = table.slot(slot))
            EXPECT_TRUE(ids.insert(entry->id).second) << entry->text().to_string();
    }
    ASSERT_EQ(ids.size(), 5000u);
    // With 5000 distinct unsigned ids, a largest id of 4999 proves that they are exactly 0 to
    // 4999, without gaps.
    EXPECT_EQ(*ids.rbegin(), 4999u);
    // Interning the same texts again must return the pointers collected before the table grew.
    for (int i = 0; i < 5000; ++i) {
        const scope_name* entry = table.intern("scope." + std::to_string(i) + " ");
        ASSERT_EQ(entry, entries[i]);
        ASSERT_EQ(entry->id, static_cast<uint32_t>(i));
    }
    table.reserve(1 << 15);
    EXPECT_EQ(table.capacity(), 1u << 15);
    EXPECT_EQ(table.find("scope.4321 "), entries[4321]);
}

TEST(scope_name_table, copy_shares_entries_and_continues_ids) {
    memory_arena arena(4096, 4096);
    scope_name_table table(arena);
    const scope_name* a = table.intern("a ");
    const scope_name* b = table.intern("b ");
    memory_arena own(4096, 4096);
    scope_name_table copy(table, own);
    EXPECT_EQ(copy.capacity(), table.capacity());
    EXPECT_EQ(copy.intern("a "), a);
    EXPECT_EQ(copy.intern("b ")->id, b->id);
    const scope_name* c = copy.intern("c ");
    EXPECT_EQ(c->id, 2u);
    // The original does not see what the copy added.
    EXPECT_EQ(table.find("c "), nullptr);
    // Both tables continue from the two shared entries, so id 2 means "c " in the copy and "d " in
    // the original. Ids are comparable only within one table.
    EXPECT_EQ(table.intern("d ")->id, 2u);
}

} // namespace
