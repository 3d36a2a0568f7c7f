// Interning: atoms are equal exactly when their texts are.
#include "core/memory/atom_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>

namespace {

// Exercises an interning table through its public calls: intern returns the record for a text and
// adds one when needed, find looks without adding, and insert takes a record made elsewhere. Most
// checks compare pointers, because one address per distinct text is what the table promises. The
// others read a record's raw bytes, follow the capacity as texts arrive, and empty the table to
// use it again.
TEST(atom_table, equal_texts_give_the_same_atom) {
    atom_table table;
    EXPECT_EQ(table.find("main"), nullptr);
    const atom* a = table.intern("main");
    const std::string copy = "main";
    EXPECT_EQ(table.intern(copy), a);
    EXPECT_EQ(table.find(copy), a);
    EXPECT_NE(table.intern("Main"), a);
    EXPECT_NE(table.intern("mai"), a);
    EXPECT_EQ(a->text().to_string(), "main");
    const atom* empty = table.intern("");
    EXPECT_NE(empty, nullptr);
    EXPECT_TRUE(empty->text().empty());
    EXPECT_EQ(table.intern(substring()), empty);
}

TEST(atom_table, record_is_big_endian_length_then_bytes) {
    atom_table table;
    const atom* a = table.intern("abc");
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(a);
    const unsigned char expected[] = {0, 0, 0, 3, 'a', 'b', 'c'};
    for (size_t i = 0; i < sizeof expected; ++i)
        EXPECT_EQ(bytes[i], expected[i]) << i;
    // 0x10203 makes the length bytes 0, 1, 2, 3, all different, so a swapped or truncated length
    // cannot pass.
    const std::string long_text(0x10203, 'q');
    const atom* b = table.intern(long_text);
    const unsigned char* lb = reinterpret_cast<const unsigned char*>(b);
    EXPECT_EQ(lb[0], 0);
    EXPECT_EQ(lb[1], 1);
    EXPECT_EQ(lb[2], 2);
    EXPECT_EQ(lb[3], 3);
    EXPECT_EQ(b->text().to_string(), long_text);
}

TEST(atom_table, grows_at_three_quarters) {
    atom_table table;
    EXPECT_EQ(table.capacity(), 0u);
    // Exactly three quarters full is still allowed: 3 texts stay in 4 slots and 6 stay in 8. The
    // fourth (16 > 12) and the seventh (28 > 24) force a doubling.
    const uint32_t expected_capacity[] = {2, 4, 4, 8, 8, 8, 16};
    for (int i = 0; i < 7; ++i) {
        table.intern("atom" + std::to_string(i));
        EXPECT_EQ(table.capacity(), expected_capacity[i]) << "after insertion " << i + 1;
    }
    EXPECT_EQ(table.size(), 7u);
}

TEST(atom_table, pointer_identity_matches_text_identity_on_random_texts) {
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    atom_table table(64, 256);
    std::map<std::string, const atom*> seen;
    for (int i = 0; i < 5000; ++i) {
        // Lengths 0 to 5 over three letters allow only 364 texts, so 5000 draws repeat many and
        // include the empty one.
        std::string text(random() % 6, 'a');
        for (char& c : text)
            c = static_cast<char>('a' + random() % 3);
        const atom* a = table.intern(text);
        // On a repeated text emplace keeps the atom recorded first, which the new result must then
        // match.
        auto [it, inserted] = seen.emplace(text, a);
        EXPECT_EQ(it->second, a) << text;
        if (inserted) {
            EXPECT_EQ(a->text().to_string(), text);
        }
    }
    std::map<const atom*, std::string> by_pointer;
    for (auto& [text, a] : seen)
        EXPECT_TRUE(by_pointer.emplace(a, text).second) << "two texts share an atom: " << text;
    EXPECT_EQ(table.size(), seen.size());
}

TEST(atom_table, insert_takes_an_atom_from_another_table) {
    atom_table owner, other;
    const atom* local = owner.intern("refs/heads/main");
    const atom* foreign = other.intern("refs/heads/main");
    // An atom with this text is already present, so insert must replace it; later lookups return
    // the foreign pointer.
    owner.insert(foreign);
    EXPECT_EQ(owner.find("refs/heads/main"), foreign);
    EXPECT_EQ(owner.intern("refs/heads/main"), foreign);
    EXPECT_NE(local, foreign);
    const atom* fresh = other.intern("refs/tags/v1");
    owner.insert(fresh);
    EXPECT_EQ(owner.find("refs/tags/v1"), fresh);
}

TEST(atom_table, free_slots_empties_the_table) {
    atom_table table;
    table.intern("x");
    table.intern("y");
    table.free_slots();
    EXPECT_EQ(table.capacity(), 0u);
    EXPECT_EQ(table.size(), 0u);
    EXPECT_EQ(table.find("x"), nullptr);
    EXPECT_EQ(table.intern("x")->text().to_string(), "x");
}

} // namespace
