// The reference table and decoding.
#include "ui/html/parse/character_reference.h"

#include "core/memory/hash.h"
#include "core/memory/memory_arena.h"
#include "ui/html/parse/html_entity_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace zarirevu;

// Decodes references, given as the text after the ampersand, and compares the results with the
// table's own entries and with hand-written cases. The helper copies the decoded text into a
// string before its arena goes, and turns a null result into a marker that expectations can name.
// One test walks the whole table, one probes names that need exact matching, and one covers
// numeric limits.
std::string decode(const std::string& text) {
    memory_arena arena(4096, 4096);
    const char* result = decode_character_reference(arena, substring(text));
    return result ? std::string(result) : std::string("<none>");
}

TEST(html_entity_table, keys_are_the_names_hashes_sorted_and_distinct) {
    for (int i = 0; i < html_entity_count; ++i) {
        const html_entity& e = html_entities[i];
        SCOPED_TRACE(e.name);
        // Clearing the low 8 bits leaves a 24-bit key. The strict comparison with the previous key
        // then proves both the sort order and that no two names share one.
        EXPECT_EQ(e.key, murmur_hash2(e.name, std::strlen(e.name), 7) & 0xFFFFFF00u);
        if (i > 0) {
            EXPECT_LT(html_entities[i - 1].key, e.key);
        }
        EXPECT_GE(std::strlen(e.text), 1u);
        EXPECT_LE(std::strlen(e.text), 4u);
        EXPECT_EQ(decode(std::string(e.name) + ";"), e.text);
    }
}

TEST(html_entity_table, remapped_absent_and_colliding_names) {
    const struct {
        const char* name;
        const char* text;
    } remapped[] = {
        {"angst", "\u212B"},    {"epsi", "\u03F5"},       {"epsiv", "\u03B5"},
        {"ohm", "\u2126"},      {"OverBar", "\u00AF"},    {"phiv", "\u03C6"},
        {"UnderBar", "\u0332"}, {"varepsilon", "\u03B5"}, {"varphi", "\u03C6"},
    };
    for (const auto& r : remapped)
        EXPECT_EQ(decode(std::string(r.name) + ";"), r.text) << r.name;
    for (const char* name : {"bne", "bsolhsub", "fjlig", "nvgt", "nvlt", "suphsol"})
        EXPECT_EQ(find_named_reference(substring(name)), nullptr) << name;
    // "dnd" shares its 24-bit key with "NotTildeTilde" but is no name of the table.
    EXPECT_EQ(murmur_hash2("dnd", 3, 7) & 0xFFFFFF00u, murmur_hash2("NotTildeTilde", 13, 7) & 0xFFFFFF00u);
    // Finding this name and refusing the other shows that an equal key is not enough; the name
    // itself must agree.
    EXPECT_NE(find_named_reference(substring("NotTildeTilde")), nullptr);
    EXPECT_EQ(find_named_reference(substring("dnd")), nullptr);
    EXPECT_EQ(decode("Amp;"), "<none>");
}

TEST(character_reference, numeric_forms) {
    // Decimal 1114111 is hexadecimal 10FFFF, the last code point, so both give the same four
    // bytes, and 110000 is one too far. A decimal number ends at the first other character, so 65a
    // gives A. Zero padding to seven hexadecimal or eight decimal digits is refused, though the
    // value is still 65.
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"amp;", "&"},
        {"amp ", "&"},
        {"#65;", "A"},
        {"#65a;", "A"},
        {"#x1F600;", "\xF0\x9F\x98\x80"},
        {"#x10FFFF;", "\xF4\x8F\xBF\xBF"},
        {"#1114111;", "\xF4\x8F\xBF\xBF"},
        {"#x110000;", "<none>"},
        {"#xD800;", "<none>"},
        {"#X41;", "<none>"},
        {"#0;", "<none>"},
        {"#;", "<none>"},
        {"#x;", "<none>"},
        {"#x0000041;", "<none>"},
        {"#00000065;", "<none>"},
        {";", "<none>"},
        {"", "<none>"},
        {"nosuch;", "<none>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decode(c.text), c.expected) << c.text;
}

} // namespace
