// Appending and patching instructions.
#include "text/regex/program/program_code.h"

// Appends instructions to the code vector and rewrites operands already in it. Words go out low
// byte first, so the byte at an instruction's offset holds its opcode, which readers test before
// loading a whole word. An operand not known yet stays 0 after emit_placeholder until patch fills
// it in.
void regex_program::emit_word(uint32_t word) {
    for (int i = 0; i < 4; ++i) {
        code.push_back(static_cast<uint8_t>(word >> (8 * i)));
    }
}

void regex_program::emit_op(uint32_t opcode, uint32_t operand) {
    if (opcode == op_char && operand < 128) {
        // Doubling keeps the byte even, which marks a literal: 'a' (97) becomes 194.
        emit_byte(static_cast<uint8_t>(operand * 2));
        return;
    }
    if (is_one_byte_opcode(opcode)) {
        emit_byte(static_cast<uint8_t>(opcode));
        return;
    }
    emit_word(operand << 6 | opcode);
}

void regex_program::emit_op2(uint32_t opcode, uint32_t first, uint32_t second) {
    // First must fit 13 bits, or it spills into second.
    emit_word(second << 19 | first << 6 | opcode);
}

size_t regex_program::emit_placeholder(uint32_t opcode) {
    const size_t offset = code.size();
    emit_word(opcode);
    return offset;
}

uint32_t regex_program::word_at(size_t offset) const {
    return program_word(code.data(), offset);
}

void regex_program::patch(size_t offset, uint32_t target) {
    const uint32_t word = (word_at(offset) & 0x3Fu) | target << 6;
    for (int i = 0; i < 4; ++i) {
        code[offset + static_cast<size_t>(i)] = static_cast<uint8_t>(word >> (8 * i));
    }
}
