// Reading a fixed text out of program code.
#include "text/regex/program/program_literal.h"

#include "core/text/unicode.h"
#include "text/regex/program/program_code.h"

std::string program_literal(const std::vector<uint8_t>& code) {
    std::string text;
    size_t pc = 0;
    while (pc < code.size()) {
        const uint8_t b = code[pc];
        if ((b & 1) == 0) {
            text += static_cast<char>(b / 2);
            ++pc;
            continue;
        }
        if (is_one_byte_opcode(b) || code.size() - pc < 4) {
            return {};
        }
        const uint32_t word = program_word(code.data(), pc);
        const uint32_t operand = word >> 6;
        if ((word & 0x3F) == op_match) {
            // Only a single pattern's match ends a fixed text; anything after it is other code.
            return operand == 0 && pc + 4 == code.size() ? text : std::string();
        }
        if ((word & 0x3F) != op_char || operand > 0x10FFFF || (operand >= 0xD800 && operand < 0xE000)) {
            return {};
        }
        char bytes[4];
        text.append(bytes, utf8_encode_checked(operand, bytes));
        pc += 4;
    }
    return {};
}
