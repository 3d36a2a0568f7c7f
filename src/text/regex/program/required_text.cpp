// Finding required text: a literal instruction is required when no path from the start to a match
// avoids it, and the literal instructions that follow it in line are then consumed right after it.
#include "text/regex/program/required_text.h"

#include "core/text/unicode.h"
#include "text/regex/program/program_code.h"

#include <algorithm>

namespace {

// Larger programs (big alternations of words) are left without required text: the analysis walks
// the code once per candidate.
constexpr size_t max_analysed_code = 8192;
constexpr size_t max_candidates = 64;

enum class step_kind { literal, consume, zero_width, branch, jump, table, match, dead, unknown };

struct step {
    step_kind kind = step_kind::unknown;
    uint32_t length = 1;
    // The literal's code point, the target of a jump or branch, or the pc after a table's entries.
    uint32_t value = 0;
    // Table entries, for consuming and peeking tables alike.
    uint32_t entries = 0;
    bool falls_through = false;
};

step decode(const std::vector<uint8_t>& code, uint32_t pc) {
    step s;
    const uint8_t b = code[pc];
    if ((b & 1) == 0) {
        s.kind = step_kind::literal;
        s.value = b / 2u;
        return s;
    }
    if (is_one_byte_opcode(b)) {
        switch (b) {
        case op_any:
        case op_any_but_newline:
            s.kind = step_kind::consume;
            break;
        case op_peek_not_newline:
        case op_mark_end:
            // After a mark the thread still consumes what follows, inside the scan.
            s.kind = step_kind::zero_width;
            break;
        case op_fail:
            s.kind = step_kind::dead;
            break;
        default:
            s.kind = step_kind::unknown;
            break;
        }
        return s;
    }
    if (code.size() - pc < 4) {
        return s;
    }
    s.length = 4;
    const uint32_t word = program_word(code.data(), pc);
    const uint32_t operand = word >> 6;
    switch (word & 0x3F) {
    case op_char:
        if (operand <= 0x10FFFF && (operand < 0xD800 || operand >= 0xE000)) {
            s.kind = step_kind::literal;
            s.value = operand;
        } else {
            s.kind = step_kind::consume;
        }
        break;
    case op_set:
        s.kind = step_kind::consume;
        break;
    case op_peek_char:
    case op_peek_set:
    case op_assert:
    case op_save:
        s.kind = step_kind::zero_width;
        break;
    case op_jump:
    case op_lookahead:
    case op_negative_lookahead:
        // A lookahead's body decides nothing about what the match itself consumes.
        s.kind = step_kind::jump;
        s.value = operand;
        break;
    case op_split:
        s.kind = step_kind::branch;
        s.value = operand;
        break;
    case op_table:
    case op_table_or_next:
    case op_peek_table:
    case op_peek_table_or_next: {
        const uint32_t opcode = word & 0x3F;
        s.entries = table_count(word);
        if (code.size() - pc - 4 < 4 * size_t{s.entries}) {
            s.kind = step_kind::unknown;
            break;
        }
        s.kind = step_kind::table;
        s.falls_through = opcode == op_table_or_next || opcode == op_peek_table_or_next;
        s.value = pc + 4 + 4 * s.entries;
        break;
    }
    case op_match:
        s.kind = step_kind::match;
        break;
    case op_fail_entry:
        s.kind = step_kind::dead;
        break;
    default:
        break;
    }
    return s;
}

class required_walk {
public:
    explicit required_walk(const std::vector<uint8_t>& code) : code_(code), seen_(code.size(), 0) {}

    // Whether a match is reachable from pc 0 without passing blocked; false too when the code
    // holds something the walk does not know (then nothing is claimed as required).
    bool match_avoiding(uint32_t blocked, bool& known) {
        ++stamp_;
        pending_.clear();
        push(0);
        while (!pending_.empty()) {
            const uint32_t pc = pending_.back();
            pending_.pop_back();
            if (pc == blocked) {
                continue;
            }
            const step s = decode(code_, pc);
            switch (s.kind) {
            case step_kind::literal:
            case step_kind::consume:
            case step_kind::zero_width:
                push(pc + s.length);
                break;
            case step_kind::jump:
                push(s.value);
                break;
            case step_kind::branch:
                push(pc + s.length);
                push(s.value);
                break;
            case step_kind::table:
                for (uint32_t i = 0; i < s.entries; ++i) {
                    push(pc + 4 + 4 * i);
                }
                if (s.falls_through) {
                    push(s.value);
                }
                break;
            case step_kind::match:
                return true;
            case step_kind::dead:
                break;
            case step_kind::unknown:
                known = false;
                return true;
            }
            if (!known_) {
                known = false;
                return true;
            }
        }
        return false;
    }

private:
    void push(uint32_t pc) {
        if (pc >= code_.size()) {
            known_ = false;
            return;
        }
        if (seen_[pc] != stamp_) {
            seen_[pc] = stamp_;
            pending_.push_back(pc);
        }
    }

    const std::vector<uint8_t>& code_;
    std::vector<uint32_t> seen_;
    std::vector<uint32_t> pending_;
    uint32_t stamp_ = 0;
    bool known_ = true;
};

// The UTF-8 of the literal instructions in line from pc.
std::string literal_run(const std::vector<uint8_t>& code, uint32_t pc) {
    std::string text;
    while (pc < code.size()) {
        const step s = decode(code, pc);
        if (s.kind != step_kind::literal) {
            break;
        }
        char bytes[4];
        text.append(bytes, utf8_encode_checked(s.value, bytes));
        pc += s.length;
    }
    return text;
}

} // namespace

required_text find_required_text(const std::vector<uint8_t>& code) {
    required_text out;
    if (code.empty() || code.size() > max_analysed_code) {
        return out;
    }
    // The prefix: zero-width tests from the start, then literals.
    uint32_t pc = 0;
    while (pc < code.size()) {
        const step s = decode(code, pc);
        if (s.kind == step_kind::zero_width) {
            pc += s.length;
            continue;
        }
        if (s.kind == step_kind::literal) {
            out.prefix = literal_run(code, pc);
        }
        break;
    }

    // Candidates for the inner text: every literal instruction, by the length of the literals in
    // line from it, longest first.
    struct candidate {
        uint32_t pc;
        uint32_t next;
        uint32_t length;
    };
    std::vector<candidate> candidates;
    for (uint32_t at = 0; at < code.size();) {
        const step s = decode(code, at);
        if (s.kind == step_kind::literal) {
            char bytes[4];
            candidates.push_back(
                {at, at + s.length, static_cast<uint32_t>(utf8_encode_checked(s.value, bytes))});
        }
        at += s.length;
    }
    for (size_t i = candidates.size(); i-- > 1;) {
        if (candidates[i - 1].next == candidates[i].pc) {
            candidates[i - 1].length += candidates[i].length;
        }
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const candidate& a, const candidate& b) { return a.length > b.length; });
    if (candidates.size() > max_candidates) {
        candidates.resize(max_candidates);
    }
    if (out.prefix.size() >= (candidates.empty() ? 0 : candidates.front().length)) {
        out.inner = out.prefix;
        return out;
    }
    required_walk walk(code);
    for (const candidate& c : candidates) {
        if (c.length <= out.prefix.size()) {
            break;
        }
        bool known = true;
        const bool avoidable = walk.match_avoiding(c.pc, known);
        if (!known) {
            break;
        }
        if (!avoidable) {
            out.inner = literal_run(code, c.pc);
            return out;
        }
    }
    out.inner = out.prefix;
    return out;
}
