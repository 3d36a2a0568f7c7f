// Parsing selectors by precedence climbing and scoring paths with the expression tree.
#include "text/scopes/selectors/scope_selector_node.h"

#include "core/memory/memory_arena.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Turns selector text into a tree of nodes in an arena and scores scope paths against it. The
// parser holds one token of lookahead and climbs operator precedence; a failure ends the token
// stream, so the recursion unwinds without further checks. Matching walks the tree down to
// score_scope_path, which compares atoms as plain numbers, so a path must be interned with the
// table its selector was parsed with. The arena must live as long as the tree, while the parser
// can go once parse returns.
constexpr size_t node_block_size = 4096;

enum class token_kind { end, open, close, comma, bar, ampersand, minus, name };

// A higher number binds tighter: "a | b & c - d" groups as a | (b & (c - d)). Tokens that are no
// operator get 0, which ends the loop in expression for whatever min it was given.
int precedence(token_kind kind) {
    switch (kind) {
    case token_kind::comma:
        return 1;
    case token_kind::bar:
        return 2;
    case token_kind::ampersand:
        return 3;
    case token_kind::minus:
        return 4;
    default:
        return 0;
    }
}

struct token {
    token_kind kind = token_kind::end;
    substring text;
};

class selector_parser {
public:
    selector_parser(substring text, memory_arena& nodes, atom_table& atoms)
        : cursor_(text.begin), end_(text.end), nodes_(nodes), atoms_(atoms) {
        // expression expects current_ to hold the first unread token.
        advance();
    }

    // Writes through error only on failure. The none node then returned scores 0 for every path,
    // whatever part of the text had parsed.
    const scope_selector_node* parse(const char** error) {
        const scope_selector_node* root = expression(0);
        if (error_) {
            if (error)
                *error = error_;
            return make(selector_node_kind::none);
        }
        return root;
    }

private:
    // The bound is tested first, so the byte at end_ is not read.
    bool at_end(const char* p) const { return p == end_ || *p == '\0'; }

    void advance() {
        while (!at_end(cursor_) && is_scope_blank(*cursor_))
            ++cursor_;
        const char* start = cursor_;
        if (at_end(cursor_)) {
            current_ = {token_kind::end, {}};
            return;
        }
        auto single = [&](token_kind kind, char twin) {
            ++cursor_;
            // "||" and "&&" are single tokens meaning the same as "|" and "&".
            if (twin && !at_end(cursor_) && *cursor_ == twin)
                ++cursor_;
            current_ = {kind, substring(start, cursor_)};
        };
        switch (*cursor_) {
        case '(':
            return single(token_kind::open, 0);
        case ')':
            return single(token_kind::close, 0);
        case ',':
            return single(token_kind::comma, 0);
        case '|':
            return single(token_kind::bar, '|');
        case '&':
            return single(token_kind::ampersand, '&');
        case '-':
            return single(token_kind::minus, 0);
        default:
            break;
        }
        const char* p = cursor_;
        for (; !at_end(p); ++p) {
            const char c = *p;
            if (c == '&' || c == '(' || c == ')' || c == ',' || c == '|')
                break;
            // A hyphen is an operator only after a blank or at the start of a token: "source-x" is
            // one name, "source - x" is a subtraction.
            if (c == '-' && p > start && is_scope_blank(p[-1]))
                break;
        }
        cursor_ = p;
        current_ = {token_kind::name, substring(start, p)};
    }

    // Moving to the end makes every later token an end token, whose precedence of 0 stops the
    // loops of all the expressions still open.
    void fail(const char* message) {
        error_ = message;
        cursor_ = end_;
        current_ = {token_kind::end, {}};
    }

    scope_selector_node* make(selector_node_kind kind) {
        void* memory = nodes_.allocate_aligned(alignof(scope_selector_node), sizeof(scope_selector_node));
        auto* node = new (memory) scope_selector_node;
        node->kind = kind;
        return node;
    }

    const scope_selector_node* combine(selector_node_kind kind, const scope_selector_node* left,
                                       const scope_selector_node* right) {
        // A null operand comes only from a failure already recorded.
        if (!left || !right)
            return nullptr;
        // nesting_ does not see this growth: "a, b, c" is parsed by a loop but leans left, one
        // level per operator. A list of 1000 terms reaches height 1000 and passes; one more fails.
        const uint32_t height = std::max(left->height, right->height) + 1;
        if (height > scope_selector_depth_limit) {
            fail("Selector nested too deeply");
            return nullptr;
        }
        scope_selector_node* node = make(kind);
        node->left = left;
        node->right = right;
        node->height = height;
        return node;
    }

    // The atoms are gathered in a local array, then copied to the arena so that the node can keep
    // them after the return.
    const scope_selector_node* path(substring text) {
        uint64_t entries[scope_atom_capacity];
        const scope_atoms found = intern_selector_atoms(text, entries, scope_atom_capacity, atoms_);
        scope_selector_node* node = make(selector_node_kind::path);
        node->atom_count = found.count;
        if (!found.empty()) {
            auto* atoms = static_cast<uint64_t*>(nodes_.allocate_aligned(8, found.count * sizeof(uint64_t)));
            std::memcpy(atoms, found.entries, found.count * sizeof(uint64_t));
            node->atoms = atoms;
        }
        return node;
    }

    const scope_selector_node* primary(const token& taken) {
        switch (taken.kind) {
        case token_kind::end:
            // An empty selector thus scores 1 everywhere, and so does the missing operand after
            // the comma in "a,".
            return make(selector_node_kind::all);
        case token_kind::name:
            return path(taken.text);
        case token_kind::open: {
            const scope_selector_node* inner = expression(0);
            if (current_.kind != token_kind::close) {
                fail("Expected close bracket");
                return nullptr;
            }
            advance();
            return inner;
        }
        case token_kind::minus:
            // A leading minus subtracts from everything: "- a" scores 1 wherever a does not match.
            // No operator exceeds 4, so the operand is a single primary and "- a - b" means (all -
            // a) - b.
            return combine(selector_node_kind::minus, make(selector_node_kind::all), expression(4));
        default:
            fail("Invalid token");
            return nullptr;
        }
    }

    // Parses one operand and the operators that bind tighter than min; the others are left to the
    // caller.
    const scope_selector_node* expression(int min) {
        if (++nesting_ > scope_selector_depth_limit) {
            fail("Selector nested too deeply");
            --nesting_;
            return nullptr;
        }
        // A copy, because advance overwrites current_.
        const token taken = current_;
        advance();
        const scope_selector_node* left = primary(taken);
        while (precedence(current_.kind) > min) {
            const token_kind op = current_.kind;
            advance();
            const int level = precedence(op);
            // Passing the operator's own level stops the right side at an equal operator, so "a -
            // b - c" groups as (a - b) - c.
            const scope_selector_node* right = expression(level);
            switch (op) {
            case token_kind::comma:
            case token_kind::bar:
                left = combine(selector_node_kind::or_, left, right);
                break;
            case token_kind::ampersand:
                left = combine(selector_node_kind::and_, left, right);
                break;
            default:
                left = combine(selector_node_kind::minus, left, right);
                break;
            }
        }
        --nesting_;
        return left;
    }

    const char* cursor_;
    const char* end_;
    memory_arena& nodes_;
    atom_table& atoms_;
    token current_;
    const char* error_ = nullptr;
    uint32_t nesting_ = 0;
};

uint64_t saturating_add(uint64_t a, uint64_t b) {
    uint64_t sum;
    return __builtin_add_overflow(a, b, &sum) ? UINT64_MAX : sum;
}

} // namespace

// Selector scopes are matched in order, each taking the first path scope it is a prefix of, with
// gaps allowed. With | as separator, term a|b on path a|x|b scores (1 << 3) + (1 << 9) = 520.
uint64_t score_scope_path(const uint64_t* term, uint64_t term_count, scope_atoms path) {
    if (term_count == 0)
        return 1;
    if (path.empty())
        return 0;
    auto scope_end = [&](size_t from) {
        while (from < term_count && term[from] != scope_atom_separator)
            ++from;
        return from;
    };
    uint64_t sum = 0;
    uint64_t depth = 1;
    size_t selector_scope = 0;
    size_t selector_end = scope_end(0);
    for (size_t at = 0; at < path.count;) {
        // Selector atoms are never separators, so a path scope that is too short mismatches.
        const size_t length = selector_end - selector_scope;
        // Keeps the comparison from reading beyond the last path atom.
        bool fits = at + length <= path.count;
        for (size_t k = 0; fits && k < length; ++k)
            fits = path.entries[at + k] == term[selector_scope + k];
        if (fits) {
            // Each depth has three bits, hence the cap of 7, so a deeper match outweighs all
            // shallower ones: one atom at depth 3 gives 512, seven atoms at both depths 1 and 2
            // give 56 + 448 = 504.
            sum = saturating_add(sum, std::min<uint64_t>(length, 7) << (3 * depth));
            selector_scope = selector_end + 1;
            if (selector_scope >= term_count)
                return sum;
            selector_end = scope_end(selector_scope);
        }
        while (at < path.count && path.entries[at] != scope_atom_separator)
            ++at;
        ++at;
        // At 20 the largest term is 7 << 60, which still fits in 64 bits. Deeper scopes all weigh
        // the same, and their sum can saturate.
        if (depth < 20)
            ++depth;
    }
    return 0;
}

// Recursion goes no deeper than the node's height, which combine has limited.
uint64_t scope_selector_node::match(scope_atoms path) const {
    switch (kind) {
    case selector_node_kind::path:
        return score_scope_path(atoms, atom_count, path);
    case selector_node_kind::and_: {
        const uint64_t a = left->match(path);
        if (a == 0)
            return 0;
        const uint64_t b = right->match(path);
        return b == 0 ? 0 : std::max(a, b);
    }
    case selector_node_kind::or_: {
        const uint64_t b = right->match(path);
        return std::max(left->match(path), b);
    }
    case selector_node_kind::minus:
        // The right side only excludes; its score is not subtracted from the left one.
        return right->match(path) == 0 ? left->match(path) : 0;
    case selector_node_kind::all:
        return 1;
    case selector_node_kind::none:
        return 0;
    }
    return 0;
}

uint64_t scope_selector_node::match_text(substring path, const atom_table& table) const {
    uint64_t entries[scope_atom_capacity];
    return match(intern_scope_atoms(path, entries, scope_atom_capacity, table));
}

const scope_selector_node* parse_scope_selector(substring text, memory_arena& nodes, atom_table& atoms,
                                                const char** error) {
    return selector_parser(text, nodes, atoms).parse(error);
}

// One table serves both selector and path, which makes their atoms comparable. Only the number
// outlives the call.
uint64_t match_scope_selector_text(substring selector, substring path) {
    atom_table atoms;
    memory_arena nodes(node_block_size, node_block_size);
    return parse_scope_selector(selector, nodes, atoms)->match_text(path, atoms);
}
