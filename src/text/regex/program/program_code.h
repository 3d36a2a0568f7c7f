// The instruction encoding of compiled programs and the operations that append code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// An even byte is an ASCII literal (code point in bits 1 to 7). An odd byte whose bits 2 to 5 are at
// most 2 is a one-byte instruction; any other odd byte starts a little-endian u32 whose low 6 bits
// are the opcode and the rest the operand (or two 13-bit operands).
enum regex_opcode : uint32_t {
    op_any = 3,
    op_any_but_newline = 5,
    op_peek_not_newline = 7,
    op_mark_end = 9,
    op_fail = 11,
    op_match = 13,
    op_char = 15,
    op_jump = 17,
    op_split = 19,
    op_set = 21,
    op_peek_char = 23,
    op_peek_set = 25,
    op_table = 27,
    op_table_or_next = 29,
    op_peek_table = 31,
    op_peek_table_or_next = 33,
    op_assert = 35,
    op_lookahead = 37,
    op_negative_lookahead = 39,
    op_save = 41,
    op_fail_entry = 43,
};

inline bool is_one_byte_opcode(uint32_t byte) {
    return (byte & 1u) && ((byte >> 2) & 0xFu) <= 2;
}

// The little-endian word at offset.
inline uint32_t program_word(const uint8_t* code, size_t offset) {
    return uint32_t{code[offset]} | uint32_t{code[offset + 1]} << 8 | uint32_t{code[offset + 2]} << 16 |
           uint32_t{code[offset + 3]} << 24;
}

// A table instruction's first code point and entry count.
inline uint32_t table_low(uint32_t word) {
    return (word >> 6) & 0x1FFF;
}
inline uint32_t table_count(uint32_t word) {
    return word >> 19;
}

// Operands hold 26 bits, so no jump target can lie past 64 MiB.
inline constexpr uint32_t max_operand = (1u << 26) - 1;

struct regex_program {
    std::vector<uint8_t> code;

    size_t size() const { return code.size(); }
    void emit_byte(uint8_t byte) { code.push_back(byte); }
    void emit_word(uint32_t word);
    // op_char below 128 and opcodes 1 to 11 take one byte; everything else a word.
    void emit_op(uint32_t opcode, uint32_t operand = 0);
    void emit_op2(uint32_t opcode, uint32_t first, uint32_t second);
    // The opcode with operand 0; returns its offset for patch.
    size_t emit_placeholder(uint32_t opcode);
    // Replaces the operand of the word at offset, keeping its opcode.
    void patch(size_t offset, uint32_t target);
    uint32_t word_at(size_t offset) const;
};
