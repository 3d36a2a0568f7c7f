// The open-addressing tables against std::unordered_map, and their growth rules.
#include "core/memory/open_hash_table.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <unordered_map>

namespace {

// Runs two open-addressing tables, one that can erase and one that only inserts, beside
// std::unordered_map and compares them after each random step. The erasing table marks removed
// entries with tombstones, which count towards its load until a rebuild clears them. Small fixed
// sequences then pin down when a table grows, when it is rebuilt at the same capacity, and what
// reserve does. Random tests report their seed so that a failure can be run again.
TEST(removable_hash_table, matches_unordered_map_on_random_operations) {
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    string_hash_map<int> table;
    std::unordered_map<std::string, int> oracle;
    for (int step = 0; step < 40000; ++step) {
        // Only 700 keys over 40000 steps, so the same key is inserted, erased and looked up many
        // times.
        const std::string key = "k" + std::to_string(random() % 700);
        switch (random() % 5) {
        case 0:
        case 1: {
            const int value = static_cast<int>(random());
            table.insert(key, value);
            oracle[key] = value;
            break;
        }
        case 2: {
            auto [entry, inserted] = table.find_or_insert(substring(key));
            // A new entry must start with value 0, which is why the oracle inserts 0 too.
            auto [it, oracle_inserted] = oracle.try_emplace(key, 0);
            ASSERT_EQ(inserted, oracle_inserted) << key;
            ASSERT_EQ(entry->value, it->second) << key;
            break;
        }
        case 3:
            ASSERT_EQ(table.erase(key), oracle.erase(key) == 1) << key;
            break;
        case 4: {
            auto* entry = table.find(substring(key));
            auto it = oracle.find(key);
            ASSERT_EQ(entry != nullptr, it != oracle.end()) << key;
            if (entry) {
                ASSERT_EQ(entry->value, it->second) << key;
            }
            break;
        }
        }
        ASSERT_EQ(table.size(), oracle.size());
        // Tombstones fill slots just as live entries do, so the limit applies to their sum. With 8
        // slots the bound is 28, which allows at most 6 used slots.
        ASSERT_LT(4ull * (table.size() + table.tombstones()), 3ull * table.capacity() + 4);
        // Burst removals now and then so that tombstone-only rehashes happen.
        if (step % 5000 == 4999) {
            for (auto it = oracle.begin(); it != oracle.end();) {
                // Removes about three entries in four.
                if (random() % 4) {
                    // The table is erased first because the key is read through the iterator,
                    // which the oracle's erase then invalidates.
                    ASSERT_TRUE(table.erase(it->first));
                    it = oracle.erase(it);
                } else {
                    ++it;
                }
            }
        }
    }
    // The count catches entries visited twice or skipped, which the lookup of each key alone would
    // miss.
    size_t visited = 0;
    for (auto& entry : table) {
        ++visited;
        auto it = oracle.find(entry.key);
        ASSERT_NE(it, oracle.end()) << entry.key;
        EXPECT_EQ(entry.value, it->second);
    }
    EXPECT_EQ(visited, oracle.size());
}

TEST(removable_hash_table, rehash_keeps_capacity_when_tombstones_dominate) {
    // Five entries fill a table of 8 (the sixth insertion would reach three quarters); erase some,
    // then insert one more: the rebuild keeps 8 slots when 2 * tombstones > live entries.
    struct c {
        int erased;
        uint32_t capacity_after;
    } cases[] = {{4, 8}, {3, 8}, {2, 8}, {1, 16}, {0, 16}};
    // Live entries and tombstones add up to five in each case, so inserting "f" always triggers
    // the rebuild. Two erased leave three live, and 4 > 3 keeps 8 slots; one erased leaves four
    // live, and 2 > 4 fails, so the table doubles to 16.
    for (const c& k : cases) {
        string_hash_set set;
        const char* keys[] = {"a", "b", "c", "d", "e"};
        for (const char* key : keys)
            set.insert(key, {});
        ASSERT_EQ(set.capacity(), 8u);
        for (int i = 0; i < k.erased; ++i)
            ASSERT_TRUE(set.erase(keys[i]));
        ASSERT_EQ(set.tombstones(), uint32_t(k.erased));
        set.insert("f", {});
        EXPECT_EQ(set.capacity(), k.capacity_after) << k.erased << " erased";
        EXPECT_EQ(set.tombstones(), 0u) << k.erased << " erased";
        EXPECT_EQ(set.size(), uint32_t(6 - k.erased));
        // Keys are erased from the front of the list, so those at index k.erased and above must
        // survive the rebuild.
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(set.find(substring(keys[i])) != nullptr, i >= k.erased) << keys[i];
        EXPECT_NE(set.find(substring("f")), nullptr);
    }
}

TEST(removable_hash_table, growth_doubles_from_eight) {
    string_hash_set set;
    EXPECT_EQ(set.capacity(), 0u);
    set.insert("1", {});
    EXPECT_EQ(set.capacity(), 8u);
    for (int i = 2; i <= 5; ++i)
        set.insert(std::to_string(i), {});
    EXPECT_EQ(set.capacity(), 8u);
    set.insert("6", {});
    EXPECT_EQ(set.capacity(), 16u) << "4 * (5 + 1) >= 3 * 8";
    // Inserting a key that is present overwrites its entry and must not count it again.
    set.insert("6", {});
    EXPECT_EQ(set.size(), 6u);
}

TEST(removable_hash_table, reinserting_into_a_tombstone_reuses_it) {
    string_hash_map<int> map;
    map.insert("x", 1);
    map.insert("y", 2);
    ASSERT_TRUE(map.erase("x"));
    EXPECT_EQ(map.tombstones(), 1u);
    // A tombstone must not be taken for the entry it replaced, so a second erase finds nothing.
    EXPECT_FALSE(map.erase("x"));
    map.insert("x", 3);
    EXPECT_EQ(map.find(substring("x"))->value, 3);
    EXPECT_EQ(map.find(substring("y"))->value, 2);
    EXPECT_EQ(map.size(), 2u);
    auto replaced = map.insert("y", 4);
    EXPECT_EQ(replaced->value, 4);
    EXPECT_EQ(map.size(), 2u);
}

struct int_key_traits {
    // Multiplying by a large odd 64-bit constant spreads consecutive keys over the high bits.
    static uint64_t hash(uint32_t key) { return key * 0x9e3779b97f4a7c15ull; }
    static bool equal(uint32_t stored, uint32_t key) { return stored == key; }
    // Key 0 marks a free slot, so it can never be stored as a real key.
    static bool is_empty(uint32_t key) { return key == 0; }
};

TEST(open_hash_table, insert_only_form_matches_unordered_map) {
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    open_hash_table<uint32_t, int, int_key_traits> table;
    std::unordered_map<uint32_t, int> oracle;
    for (int i = 0; i < 20000; ++i) {
        // Adding 1 keeps the key clear of 0, the empty marker.
        const uint32_t key = 1 + random() % 5000;
        if (random() % 2) {
            table.insert(key, i);
            oracle[key] = i;
        }
        // Looked up whether or not this step inserted, so absent keys are tested as well.
        const int* found = table.find(key);
        auto it = oracle.find(key);
        ASSERT_EQ(found != nullptr, it != oracle.end()) << key;
        if (found) {
            ASSERT_EQ(*found, it->second);
        }
    }
    EXPECT_EQ(table.size(), oracle.size());
    size_t visited = 0;
    table.for_each([&](const auto& slot) {
        ++visited;
        // at() throws for a key the oracle lacks, so a slot holding a stray key fails the test.
        EXPECT_EQ(oracle.at(slot.key), slot.value);
    });
    EXPECT_EQ(visited, oracle.size());
}

// A table made at its size takes that many keys without growing; a reserve on a table that
// holds keys changes nothing.
TEST(open_hash_table, reserve_makes_room_once) {
    open_hash_table<uint32_t, int, int_key_traits> table;
    table.reserve(1000);
    const uint32_t capacity = table.capacity();
    // For 1000 keys this asks for 3 * capacity >= 4004, that is at least 1335 slots.
    EXPECT_GE(uint64_t(3) * capacity, uint64_t(4) * 1000 + 4);
    for (uint32_t key = 1; key <= 1000; ++key)
        table.insert(key, static_cast<int>(key) * 2);
    EXPECT_EQ(table.capacity(), capacity);
    // Far more than the table has room for, yet the request is ignored because keys are present.
    table.reserve(100000);
    EXPECT_EQ(table.capacity(), capacity);
    for (uint32_t key = 1; key <= 1000; ++key)
        ASSERT_EQ(*table.find(key), static_cast<int>(key) * 2);
    EXPECT_EQ(table.find(1001u), nullptr);
}

} // namespace
