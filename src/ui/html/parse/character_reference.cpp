// Decoding of numeric and named character references.
#include "ui/html/parse/character_reference.h"

#include "core/memory/hash.h"
#include "core/memory/memory_arena.h"
#include "core/text/unicode.h"
#include "ui/html/parse/html_entity_table.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace zarirevu {

namespace {

// Resolves what follows an ampersand to UTF-8, either by computing a code point or by searching
// the sorted name table. A leading '#' selects the numeric route, unless the length does not suit
// it, in which case the name lookup runs. Failure on either route gives null, and the caller
// decides what to show.
int digit_value(char c, int base) {
    int v = -1;
    if (c >= '0' && c <= '9')
        v = c - '0';
    else if (c >= 'a' && c <= 'f')
        v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        v = c - 'A' + 10;
    // In base 10 the letters a to f have the values 10 to 15 and are refused here.
    return v < base ? v : -1;
}

// Digits stop at the first character outside the base; at most 7 are read, so no overflow.
std::uint32_t read_number(const char* p, const char* end, int base) {
    std::uint32_t value = 0;
    for (; p != end; ++p) {
        const int d = digit_value(*p, base);
        if (d < 0)
            break;
        value = value * std::uint32_t(base) + std::uint32_t(d);
    }
    return value;
}

const char* numeric_reference(memory_arena& arena, const char* digits, const char* end, int base) {
    const std::uint32_t value = read_number(digits, end, base);
    char utf8[5];
    // Input without a leading digit, such as "#z;", leaves 0 and ends here.
    if (value < 1 || value > 0x10FFFF || !utf8_encode_terminated(value, utf8))
        return nullptr;
    return arena.copy_c_str(substring(utf8, utf8 + std::strlen(utf8)));
}

} // namespace

const char* find_named_reference(substring name) {
    // The table's keys have their low 8 bits cleared, so the search key must be masked alike to
    // compare equal.
    const std::uint32_t key = murmur_hash2(name.begin, name.size(), 7) & 0xFFFFFF00u;
    const html_entity* end = html_entities + html_entity_count;
    const html_entity* found = std::lower_bound(
        html_entities, end, key, [](const html_entity& e, std::uint32_t k) { return e.key < k; });
    // Many names share a 24-bit key with some entry: the name itself decides.
    if (found == end || found->key != key || name != substring(found->name))
        return nullptr;
    return found->text;
}

const char* decode_character_reference(memory_arena& arena, substring text) {
    if (text.size() <= 1)
        return nullptr;
    const char* name = text.begin;
    const char* terminator = text.end - 1;
    if (*name == '#') {
        // Counts the characters between '#' and the terminator: "#x1F600;" gives 6, the x and 5
        // digits. Six hexadecimal or seven decimal digits are enough for 0x10FFFF, which is
        // 1114111.
        const std::size_t length = std::size_t(terminator - name) - 1;
        if (length >= 2 && name[1] == 'x' && length - 1 <= 6)
            return numeric_reference(arena, name + 2, terminator, 16);
        if (length >= 1 && length <= 7)
            return numeric_reference(arena, name + 1, terminator, 10);
    }
    return find_named_reference(substring(name, terminator));
}

} // namespace zarirevu
