// The program's set list.
#include "text/regex/program/fast_regex.h"

#include "core/codec/byte_stream.h"
#include "text/regex/program/program_literal.h"
#include "text/regex/sets/char_set_table.h"

#include <algorithm>
#include <cstring>

fast_regex::fast_regex() {
    char_set word;
    word.add_categories(category_mask_word);
    sets.push_back(std::move(word));
}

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

void fast_regex::write(binary_output_stream& out) const {
    out.write_u32(static_cast<uint32_t>(program.size()));
    std::memcpy(out.extend(program.size()), program.code.data(), program.size());
    out.write_u32(static_cast<uint32_t>(sets.size()));
    for (const char_set& set : sets) {
        set.write(out);
    }
    out.write_u32(slot_count);
}

void fast_regex::read(binary_input_stream& in) {
    uint32_t length = 0;
    in.read_u32(length);
    program.code.clear();
    if (length > in.remaining()) {
        // Cut inside the program: no code rather than code that stops half-way.
        in.cursor = in.end;
    } else {
        program.code.assign(in.cursor, in.cursor + length);
        in.cursor += length;
    }
    uint32_t count = 0;
    in.read_u32(count);
    // Each set takes at least 24 bytes, so a count beyond that is a cut record.
    sets.resize(std::min<size_t>(count, in.remaining() / 24));
    for (char_set& set : sets) {
        set.read(in);
    }
    in.read_u32(slot_count);
    start = compute_start_filter(program.code, sets);
    literal = program_literal(program.code);
}
