// Direct lowering of a syntax tree.
#include "text/regex/program/lower_to_program.h"

#include "text/regex/parse/regex_node.h"
#include "text/regex/program/fast_regex.h"
#include "text/regex/sets/char_set_table.h"

#include <vector>

namespace {

// Nodes visited before the lowering gives up: a bounded repeat lowers its body once per copy, so
// nested repeats of bodies that emit little would otherwise run for a very long time.
constexpr size_t max_lowering_visits = size_t{1} << 23;

using nk = regex_node_kind;

// Emits the program in one pass over the tree. Each construct ends where the next one's code
// begins, so going on means falling through, and forward jumps are placeholders patched once their
// target is known. op_split prefers the instruction after it to its operand; greedy and lazy forms
// differ only in which path comes first.
class lowering {
public:
    lowering(const char_set_table& table, fast_regex& target) : table_(table), target_(target) {}

    bool too_large() const { return too_large_; }

    void lower(const regex_node* node) {
        // Sequences are right-nested: follow them in a loop so their length costs no stack.
        while (node->kind == nk::concat && !stop()) {
            lower_one(node->a.first);
            node = node->b.second;
        }
        // When the loop ended through stop, node may still be a concat; this test keeps it from
        // being lowered.
        if (!stop()) {
            lower_one(node);
        }
    }

private:
    regex_program& code() { return target_.program; }

    // Once set, too_large_ stays set, and the recursion unwinds without lowering further nodes.
    // Each call counts as a visit, so even a tree that emits no code reaches the limit.
    bool stop() {
        if (!too_large_ && (code().size() > max_program_size || ++visits_ > max_lowering_visits)) {
            too_large_ = true;
        }
        return too_large_;
    }

    void lower_alternation(const regex_node* node) {
        // Alternatives nest to the left: collect the spine so many alternatives cost no stack.
        std::vector<const regex_node*> spine;
        for (; node->kind == nk::alternation; node = node->a.first) {
            spine.push_back(node);
        }
        // For a|b|c the code is: split to c, split to b, a, jump, b, jump, c. The spine starts at
        // the outermost node, whose right side is c, so the loop below runs backwards to emit b
        // first. The jump after a lands on the jump after b, which leads to the end.
        std::vector<size_t> splits;
        for (size_t i = 0; i < spine.size(); ++i) {
            splits.push_back(code().emit_placeholder(op_split));
        }
        lower(node);
        for (size_t i = spine.size(); i-- > 0 && !stop();) {
            const size_t jump = code().emit_placeholder(op_jump);
            code().patch(splits[i], static_cast<uint32_t>(code().size()));
            lower(spine[i]->b.second);
            code().patch(jump, static_cast<uint32_t>(code().size()));
        }
    }

    // Greedy: the split falls into the body and its operand skips it. Lazy: the split falls onto a
    // jump past the body, so skipping is tried first and the body is the second choice.
    void lower_optional(const regex_node* body, bool lazy) {
        if (!lazy) {
            const size_t split = code().emit_placeholder(op_split);
            lower(body);
            code().patch(split, static_cast<uint32_t>(code().size()));
            return;
        }
        const size_t split = code().emit_placeholder(op_split);
        const size_t jump = code().emit_placeholder(op_jump);
        code().patch(split, static_cast<uint32_t>(code().size()));
        lower(body);
        code().patch(jump, static_cast<uint32_t>(code().size()));
    }

    void lower_star(const regex_node* body, bool lazy) {
        if (!lazy) {
            const uint32_t loop = static_cast<uint32_t>(code().size());
            const size_t split = code().emit_placeholder(op_split);
            lower(body);
            code().emit_op(op_jump, loop);
            code().patch(split, static_cast<uint32_t>(code().size()));
            return;
        }
        // The lazy loop is entered at the split behind the body. Falling through leaves the loop,
        // and the operand leads back for another round.
        const size_t jump = code().emit_placeholder(op_jump);
        const uint32_t body_start = static_cast<uint32_t>(code().size());
        lower(body);
        code().patch(jump, static_cast<uint32_t>(code().size()));
        code().emit_op(op_split, body_start);
    }

    void lower_plus(const regex_node* body, bool lazy) {
        const uint32_t loop = static_cast<uint32_t>(code().size());
        lower(body);
        if (lazy) {
            code().emit_op(op_split, loop);
            return;
        }
        // The greedy split falls onto the jump back, so another round is preferred. The lazy form
        // needs no jump, since its split already prefers to leave.
        const size_t split = code().emit_placeholder(op_split);
        code().emit_op(op_jump, loop);
        code().patch(split, static_cast<uint32_t>(code().size()));
    }

    // a{2,4} becomes a, a, a?, a? and a{2,} becomes a, a, a*. Copies of a capture write the same
    // slots.
    void lower_repeat(const regex_node* node, bool lazy) {
        const regex_node* body = node->a.first;
        const uint32_t minimum = node->b.repeat.minimum;
        const uint32_t maximum = node->b.repeat.maximum;
        for (uint32_t i = 0; i < minimum && !stop(); ++i) {
            const size_t before = code().size();
            lower(body);
            // Every copy lowers alike: a body without code needs no more copies.
            if (code().size() == before) {
                break;
            }
        }
        if (maximum == 0) {
            lower_star(body, lazy);
            return;
        }
        for (uint32_t i = minimum; i < maximum && !stop(); ++i) {
            lower_optional(body, lazy);
        }
    }

    // The body is a small program closed by its own op_match. The operand of head tells where the
    // code after the lookahead starts.
    void lower_lookahead(const regex_node* node, uint32_t opcode) {
        const size_t head = code().emit_placeholder(opcode);
        lower(node->a.first);
        code().emit_op(op_match, 0);
        code().patch(head, static_cast<uint32_t>(code().size()));
    }

    void lower_one(const regex_node* node) {
        switch (node->kind) {
        // Reached when a sequence is itself the first part of another, such as a group's body; the
        // nesting costs stack here.
        case nk::concat:
            lower(node);
            return;
        case nk::literal:
            code().emit_op(op_char, node->a.value);
            return;
        case nk::any:
            code().emit_op(op_any);
            return;
        case nk::any_but_newline:
            code().emit_op(op_any_but_newline);
            return;
        case nk::set:
            code().emit_op(op_set, fast_regex::set_index(table_, node->a.set_hash, target_.sets));
            return;
        case nk::empty:
            return;
        case nk::assertion:
            // assert_line_begin, 0x40004, gives mask 4 and value 4; assert_not_word_boundary,
            // 0x10, gives mask 0x10 and value 0.
            code().emit_op2(op_assert, node->a.value & 0xFFFF, node->a.value >> 16);
            return;
        case nk::lookahead:
            lower_lookahead(node, op_lookahead);
            return;
        case nk::negative_lookahead:
            lower_lookahead(node, op_negative_lookahead);
            return;
        case nk::alternation:
            lower_alternation(node);
            return;
        case nk::optional:
        case nk::lazy_optional:
            lower_optional(node->a.first, node->kind == nk::lazy_optional);
            return;
        case nk::star:
        case nk::lazy_star:
            lower_star(node->a.first, node->kind == nk::lazy_star);
            return;
        case nk::plus:
        case nk::lazy_plus:
            lower_plus(node->a.first, node->kind == nk::lazy_plus);
            return;
        case nk::repeat:
        case nk::lazy_repeat:
            lower_repeat(node, node->kind == nk::lazy_repeat);
            return;
        case nk::capture:
            // Capture index 3 saves its start in slot 6 and its end in slot 7.
            code().emit_op(op_save, 2 * node->b.capture_index);
            lower(node->a.first);
            code().emit_op(op_save, 2 * node->b.capture_index + 1);
            return;
        }
    }

    const char_set_table& table_;
    fast_regex& target_;
    size_t visits_ = 0;
    bool too_large_ = false;
};

} // namespace

bool lower_to_program(const regex_node* tree, const char_set_table& table, fast_regex& target,
                      std::string* error) {
    lowering run(table, target);
    run.lower(tree);
    // stop looks at the size before a node is lowered, so the last node can still pass the limit
    // unnoticed. On failure target keeps the partial code, possibly with unpatched jumps, and must
    // not be run.
    if (run.too_large() || target.program.size() > max_program_size) {
        if (error != nullptr) {
            *error = "Pattern too large";
        }
        return false;
    }
    return true;
}
