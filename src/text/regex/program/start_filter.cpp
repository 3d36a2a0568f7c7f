// The start filter of a program.
#include "text/regex/program/start_filter.h"

#include "text/regex/program/program_code.h"

namespace {

// Instructions followed before the filter gives up.
constexpr size_t max_filter_steps = 4096;

// Walks the code from offset 0 over a stack of pending offsets and collects the ASCII characters
// that the first consuming instructions accept. A path ends at such an instruction or at a
// failure. The state is not reset, so an object serves one run.
class filter_walk {
public:
    filter_walk(const std::vector<uint8_t>& code, const std::vector<char_set>& sets)
        : code_(code), sets_(sets), seen_(code.size(), false) {}

    start_filter run() {
        start_filter out;
        // A default filter admits every character, so it is cleared before the walk adds bits.
        out.ascii[0] = out.ascii[1] = out.ascii[2] = out.ascii[3] = 0;
        push(0);
        while (!pending_.empty() && ok_) {
            const uint32_t pc = pending_.back();
            pending_.pop_back();
            visit(pc, out);
        }
        out.active = ok_;
        // Giving up drops the partial bitmap, which could lack characters from paths not yet
        // followed; the default admits everything.
        return ok_ ? out : start_filter{};
    }

private:
    void push(uint32_t pc) {
        if (pc >= code_.size()) {
            ok_ = false;
            return;
        }
        // Marking an offset when it is queued makes loops in the code end and visits shared tails
        // once.
        if (!seen_[pc]) {
            seen_[pc] = true;
            pending_.push_back(pc);
        }
    }

    static void add(start_filter& out, uint32_t c) {
        // The bitmap covers ASCII alone, so higher code points leave no trace here. 'a' (97) sets
        // bit 1 of word 3.
        if (c < 128) {
            out.ascii[c / 32] |= 1u << (c % 32);
        }
    }

    void visit(uint32_t pc, start_filter& out) {
        if (++steps_ > max_filter_steps) {
            ok_ = false;
            return;
        }
        const uint8_t b = code_[pc];
        if ((b & 1) == 0) {
            add(out, b / 2u);
            return;
        }
        if (is_one_byte_opcode(b)) {
            switch (b) {
            case op_any_but_newline:
                for (uint32_t c = 0; c < 128; ++c) {
                    if (c != '\n') {
                        add(out, c);
                    }
                }
                return;
            case op_peek_not_newline:
            case op_mark_end:
                push(pc + 1);
                return;
            case op_fail:
                return;
            // op_any also lands here and turns the filter off.
            default:
                ok_ = false;
                return;
            }
        }
        if (code_.size() - pc < 4) {
            ok_ = false;
            return;
        }
        const uint32_t word = program_word(code_.data(), pc);
        const uint32_t operand = word >> 6;
        switch (word & 0x3F) {
        case op_char:
            add(out, operand);
            return;
        case op_jump:
            push(operand);
            return;
        case op_split:
            push(pc + 4);
            // Both ways out of a split can begin a match, so their characters are merged.
            push(operand);
            return;
        case op_set:
            // The operand indexes the set list; an index outside it ends the analysis before the
            // read below.
            if (operand >= sets_.size()) {
                ok_ = false;
                return;
            }
            for (int i = 0; i < 4; ++i) {
                out.ascii[i] |= sets_[operand].ascii[i];
            }
            return;
        case op_peek_char:
        case op_peek_set:
        case op_assert:
        case op_save:
            // Tests that pass or fail on the same character; what follows decides.
            push(pc + 4);
            return;
        case op_fail_entry:
            return;
        case op_table:
        case op_table_or_next:
        case op_peek_table:
        case op_peek_table_or_next: {
            const uint32_t opcode = word & 0x3F;
            const uint32_t low = table_low(word);
            const uint32_t count = table_count(word);
            // At least 4 bytes remain after the check above, so the subtraction cannot wrap.
            if (code_.size() - pc - 4 < 4 * size_t{count}) {
                ok_ = false;
                return;
            }
            for (uint32_t i = 0; i < count; ++i) {
                // Entry i stands for code point low + i: with low 97, entry 2 is 'c'. The low 6
                // bits of its first byte are its opcode, so a failing entry is recognised without
                // loading the word. Other entries are not followed; their character is simply
                // admitted.
                const uint32_t entry = pc + 4 + 4 * i;
                if ((code_[entry] & 0x3F) == op_fail_entry) {
                    continue;
                }
                add(out, low + i);
            }
            if (opcode == op_table_or_next || opcode == op_peek_table_or_next) {
                // The code behind the entries is another path: a table at 10 with 3 entries
                // continues at 26.
                push(pc + 4 + 4 * count);
            }
            return;
        }
        default:
            // A match, a lookahead or anything unknown: every position may begin a match.
            ok_ = false;
            return;
        }
    }

    const std::vector<uint8_t>& code_;
    const std::vector<char_set>& sets_;
    std::vector<bool> seen_;
    std::vector<uint32_t> pending_;
    size_t steps_ = 0;
    bool ok_ = true;
};

} // namespace

start_filter compute_start_filter(const std::vector<uint8_t>& program, const std::vector<char_set>& sets) {
    if (program.empty()) {
        return {};
    }
    return filter_walk(program, sets).run();
}
