// Compact dumps of regex trees, programs and graphs.
#include "text/regex/support/regex_dump.h"

#include "text/regex/sets/char_set_table.h"

#include <cstdio>
#include <map>
#include <vector>

namespace {

// Turns parsed trees, compiled programs and state graphs into short text that tests can compare
// with a literal string. The tree dump recurses through child nodes and looks sets up by hash in
// the table, the disassembler walks the code bytes from offset 0, and the graph dump numbers
// states as it discovers them. They share the helpers for code points and hex values, which print
// visible ASCII as itself and other code points as an escape, so a space becomes \x{20}.
std::string code_point_text(uint32_t c) {
    if (c > 32 && c < 127) {
        return std::string(1, static_cast<char>(c));
    }
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "\\x{%X}", c);
    return buffer;
}

std::string hex(uint64_t value) {
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "0x%llX", static_cast<unsigned long long>(value));
    return buffer;
}

} // namespace

// Scans the 128 ASCII code points through contains() and joins neighbours into runs, so a set of
// a, b, c and _ prints as "[_a-c]". Members beyond ASCII are printed from the stored ranges or
// categories instead of being tested one by one.
std::string describe_set(const char_set& set) {
    std::string out = "[";
    for (uint32_t c = 0; c < 128;) {
        if (!set.contains(c)) {
            ++c;
            continue;
        }
        uint32_t last = c;
        while (last + 1 < 128 && set.contains(last + 1)) {
            ++last;
        }
        out += code_point_text(c);
        if (last > c) {
            out += "-" + code_point_text(last);
        }
        // The run ended at last, so the scan resumes just after it; a run reaching 127 sets c to
        // 128 and ends the loop.
        c = last + 1;
    }
    // Explicit ranges take precedence: the category mask is printed only when there are none, and
    // a mask of 0 prints nothing.
    if (set.ranges.empty()) {
        if (set.categories != 0) {
            out += " c:" + hex(set.categories);
        }
    } else {
        for (const char_range& r : set.ranges) {
            char buffer[48];
            // The stored end is exclusive and the printed one inclusive, so first 0x80 with end
            // 0x100 prints " 80-FF".
            std::snprintf(buffer, sizeof buffer, " %X-%X", r.first, r.end - 1);
            out += buffer;
        }
    }
    return out + "]";
}

std::string dump_tree(const regex_node* node, const char_set_table& sets) {
    // Wraps the single child in a name. It reads a.first, so it may be used only for node kinds
    // that keep their child there.
    const auto one = [&](const char* name) {
        return std::string(name) + "(" + dump_tree(node->a.first, sets) + ")";
    };
    switch (node->kind) {
    case regex_node_kind::concat:
        // Two-child nodes keep the left child in a.first and the right one in b.second, so a chain
        // of concatenations shows its nesting, as in cat(a,cat(b,c)).
        return "cat(" + dump_tree(node->a.first, sets) + "," + dump_tree(node->b.second, sets) + ")";
    case regex_node_kind::alternation:
        return "alt(" + dump_tree(node->a.first, sets) + "," + dump_tree(node->b.second, sets) + ")";
    case regex_node_kind::literal:
        return code_point_text(node->a.value);
    case regex_node_kind::any:
        return "any";
    case regex_node_kind::any_but_newline:
        return ".";
    case regex_node_kind::set:
        return "set" + describe_set(sets.find(node->a.set_hash));
    case regex_node_kind::empty:
        return "empty";
    case regex_node_kind::assertion:
        switch (node->a.value) {
        case assert_text_begin:
            return "\\A";
        case assert_text_end:
            return "\\z";
        case assert_line_begin:
            return "^";
        case assert_line_end:
            return "$";
        case assert_word_boundary:
            return "\\b";
        case assert_not_word_boundary:
            return "\\B";
        default:
            // A value that equals none of the single assertions above is shown as a raw mask.
            return "assert:" + hex(node->a.value);
        }
    case regex_node_kind::lookahead:
        return "(?=" + dump_tree(node->a.first, sets) + ")";
    case regex_node_kind::negative_lookahead:
        return "(?!" + dump_tree(node->a.first, sets) + ")";
    case regex_node_kind::optional:
        return one("opt");
    case regex_node_kind::lazy_optional:
        return one("lazy_opt");
    case regex_node_kind::star:
        return one("star");
    case regex_node_kind::lazy_star:
        return one("lazy_star");
    case regex_node_kind::plus:
        return one("plus");
    case regex_node_kind::lazy_plus:
        return one("lazy_plus");
    case regex_node_kind::repeat:
    case regex_node_kind::lazy_repeat: {
        std::string name = node->kind == regex_node_kind::repeat ? "rep{" : "lazy_rep{";
        name += std::to_string(node->b.repeat.minimum) + ",";
        // A maximum of 0 is printed as an open bound: minimum 2 with maximum 0 gives "rep{2,}(x)",
        // and with maximum 4 "rep{2,4}(x)".
        if (node->b.repeat.maximum != 0) {
            name += std::to_string(node->b.repeat.maximum);
        }
        return one((name + "}").c_str());
    }
    case regex_node_kind::capture:
        return one(("cap" + std::to_string(node->b.capture_index)).c_str());
    }
    return "?";
}

// Decodes instructions of two sizes, one byte or four. Each pass either advances past the
// instruction it printed or stops, so offsets in the output are the real positions in the code.
std::string disassemble(const regex_program& program) {
    static const std::map<uint32_t, const char*> names = {
        {op_any, "any"},
        {op_any_but_newline, "any_but_newline"},
        {op_peek_not_newline, "peek_not_newline"},
        {op_mark_end, "mark_end"},
        {op_fail, "fail"},
        {op_match, "match"},
        {op_char, "char"},
        {op_jump, "jump"},
        {op_split, "split"},
        {op_set, "set"},
        {op_peek_char, "peek_char"},
        {op_peek_set, "peek_set"},
        {op_table, "table"},
        {op_table_or_next, "table_or_next"},
        {op_peek_table, "peek_table"},
        {op_peek_table_or_next, "peek_table_or_next"},
        {op_assert, "assert"},
        {op_lookahead, "lookahead"},
        {op_negative_lookahead, "negative_lookahead"},
        {op_save, "save"},
        {op_fail_entry, "fail_entry"},
    };
    std::string out;
    size_t at = 0;
    while (at < program.size()) {
        const uint8_t byte = program.code[at];
        out += std::to_string(at) + ": ";
        // A clear lowest bit marks a one-byte character stored as twice its code, which covers 0
        // to 127: byte 194 is 97, printed as "char a".
        if ((byte & 1) == 0) {
            out += "char " + code_point_text(byte / 2u) + "\n";
            ++at;
            continue;
        }
        if (is_one_byte_opcode(byte)) {
            const auto name = names.find(byte);
            out += (name == names.end() ? std::string("op") + std::to_string(byte) : name->second);
            out += "\n";
            ++at;
            continue;
        }
        // What remains is a four-byte instruction. With fewer than four bytes left, reading the
        // word would run past the end of the code.
        if (at + 4 > program.size()) {
            out += "bad\n";
            break;
        }
        const uint32_t word = program.word_at(at);
        // The low 6 bits hold the opcode and the upper 26 bits the operand, which is why the
        // operands below start at bit 6.
        const uint32_t opcode = word & 0x3F;
        const auto name = names.find(opcode);
        out += name == names.end() ? "op" + std::to_string(opcode) : std::string(name->second);
        switch (opcode) {
        case op_char:
        case op_peek_char:
            out += " " + code_point_text(word >> 6);
            break;
        case op_assert:
        case op_table:
        case op_table_or_next:
        case op_peek_table:
        case op_peek_table_or_next:
            // These opcodes split the operand into two 13-bit fields, bits 6 to 18 and bits 19 to
            // 31. Fields 5 and 2 print as " 0x5 0x2".
            out += " " + hex((word >> 6) & 0x1FFF) + " " + hex(word >> 19);
            break;
        case op_fail_entry:
            break;
        // Other opcodes, unknown ones included, show the whole 26-bit operand in decimal.
        default:
            out += " " + std::to_string(word >> 6);
            break;
        }
        out += "\n";
        at += 4;
    }
    return out;
}

// Walks the graph breadth first from the start state. Numbers come from the order of discovery and
// the map serves only for lookup, so the text doesn't depend on where states lie in memory.
std::string dump_graph(const regex_graph& graph) {
    if (graph.start == nullptr) {
        return "none\n";
    }
    std::map<const regex_state*, size_t> number;
    std::vector<const regex_state*> order;
    // Returns the label of a state, giving it the next number and queueing it on first sight. The
    // emplace keeps an existing number, so cycles end: a state looping on itself prints as "s0:
    // 'a'>s0".
    const auto reach = [&](const regex_state* s) {
        if (number.emplace(s, order.size()).second) {
            order.push_back(s);
        }
        return "s" + std::to_string(number[s]);
    };
    reach(graph.start);
    std::string out;
    // Loops by index because reach() appends to order inside the body, which could invalidate
    // iterators.
    for (size_t i = 0; i < order.size(); ++i) {
        const regex_state* s = order[i];
        out += "s" + std::to_string(i) + (s->accepting ? "!" : "") + ":";
        for (const regex_edge& e : s->edges) {
            out += " ";
            switch (e.kind) {
            case regex_edge_kind::literal:
                out += "'" + code_point_text(static_cast<uint32_t>(e.value)) + "'";
                break;
            case regex_edge_kind::any:
                out += "any";
                break;
            case regex_edge_kind::any_but_newline:
                out += ".";
                break;
            case regex_edge_kind::set:
                out += "set";
                break;
            case regex_edge_kind::epsilon:
                out += "eps";
                break;
            case regex_edge_kind::assertion:
                out += "assert:" + hex(e.value);
                break;
            case regex_edge_kind::lookahead:
                // The start of the lookahead is reached before the edge's target, so it gets the
                // lower number when both are new, as in "look(s1)>s2". Its states then get lines
                // of their own.
                out += "look(" + reach(lookahead_start(e)) + ")";
                break;
            case regex_edge_kind::negative_lookahead:
                out += "not(" + reach(lookahead_start(e)) + ")";
                break;
            case regex_edge_kind::save:
                out += "save" + std::to_string(e.value);
                break;
            case regex_edge_kind::accept:
                out += "accept";
                break;
            }
            out += ">" + reach(e.target);
        }
        out += "\n";
    }
    return out;
}
