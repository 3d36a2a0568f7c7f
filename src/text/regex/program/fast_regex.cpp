// The program's set list.
#include "text/regex/program/fast_regex.h"

#include "core/codec/byte_stream.h"
#include "text/regex/program/program_literal.h"
#include "text/regex/sets/char_set_table.h"

#include <algorithm>
#include <cstring>

// Puts the word set in before a program can name sets. set_index appends behind it, and a
// pattern's set that equals it gets index 0.
fast_regex::fast_regex() {
    char_set word;
    word.add_categories(category_mask_word);
    sets.push_back(std::move(word));
}

// Compares contents, since the list keeps no hashes. Entries are only appended, so indexes already
// in the code stay right: two uses of [ab] in a new program both get index 1.
uint32_t fast_regex::set_index(const char_set_table& table, uint64_t hash, std::vector<char_set>& sets) {
    const char_set& set = table.find(hash);
    for (size_t i = 0; i < sets.size(); ++i) {
        if (char_set::equals(sets[i], set)) {
            return static_cast<uint32_t>(i);
        }
    }
    sets.push_back(set);
    return static_cast<uint32_t>(sets.size() - 1);
}

// read takes the fields in this same order, so the two must change together. start, literal and
// required are left out because read derives them again.
void fast_regex::write(binary_output_stream& out) const {
    out.write_u32(static_cast<uint32_t>(program.size()));
    // The program of an empty pattern list has no code, and no buffer to copy from.
    if (program.size() != 0)
        std::memcpy(out.extend(program.size()), program.code.data(), program.size());
    out.write_u32(static_cast<uint32_t>(sets.size()));
    for (const char_set& set : sets) {
        set.write(out);
    }
    out.write_u32(slot_count);
}

// A program of 100 bytes allows 50 + 2048 = 2098 slots.
uint64_t fast_regex::max_stored_slots(size_t program_length) {
    return program_length / 2 + 2048;
}

namespace {

error damaged(const std::string& what) {
    return error(error_kind::malformed, "The stored pattern is damaged: " + what);
}

} // namespace

result<void> fast_regex::read(binary_input_stream& in) {
    // Emptied first, so each early return below leaves no program. The derived fields are
    // recomputed from the empty code, or they would still describe the previous pattern.
    program.code.clear();
    sets.clear();
    slot_count = 0;
    start = compute_start_filter(program.code, sets);
    literal = program_literal(program.code);
    required = find_required_text(program.code);
    uint32_t length = 0;
    if (in.remaining() < 4)
        return damaged("the record ends before its program");
    in.read_u32(length);
    if (length > in.remaining())
        return damaged("its program of " + std::to_string(length) + " bytes runs past the record's end");
    // Only the position is kept for now; the bytes are copied once the remaining fields have
    // passed their checks.
    const char* code = in.cursor;
    in.cursor += length;
    uint32_t count = 0;
    if (in.remaining() < 4)
        return damaged("the record ends before its sets");
    in.read_u32(count);
    // Each set takes at least 24 bytes; set 0, the word set, is always there.
    if (count == 0 || count > in.remaining() / 24)
        return damaged("it names " + std::to_string(count) + " sets");
    std::vector<char_set> read_sets(count);
    for (char_set& set : read_sets)
        if (!set.read(in))
            return damaged("a set's ranges run past the record's end");
    uint32_t slots = 0;
    if (in.remaining() < 4)
        return damaged("the record ends before its slot count");
    in.read_u32(slots);
    // Slots come in pairs, a start and an end per group, so an odd count is refused.
    if (slots % 2 != 0 || slots > max_stored_slots(length))
        return damaged("it names " + std::to_string(slots) + " capture slots");
    program.code.assign(code, code + length);
    sets = std::move(read_sets);
    slot_count = slots;
    // Needs both the code and the sets in place.
    start = compute_start_filter(program.code, sets);
    literal = program_literal(program.code);
    required = find_required_text(program.code);
    return {};
}
