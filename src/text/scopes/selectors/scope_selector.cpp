// Compiling selector trees into register programs and running them.
#include "text/scopes/selectors/scope_selector.h"

#include <algorithm>
#include <cstring>

namespace {

// Compiles a selector tree into operations on registers and runs them against a scope path; the
// result is a score, 0 for no match. The compiler carries negation down to the leaves, chains the
// two sides of a conjunction through a fresh register and lets alternatives share their input and
// output. If there are too many registers, the selector keeps its tree and matches on that
// instead. A selector list runs its selectors with one shared path mask and reports whether one
// matches, which scores best, or all that match.
constexpr size_t arena_block_size = 4096;

// A node as seen from the root: negated is the negation gathered on the way down, and keep tells
// whether the leaf's real score counts or just 1.
struct descriptor {
    const scope_selector_node* node;
    bool negated;
    bool keep;
};

bool is_leaf(const scope_selector_node* node) {
    return node->kind == selector_node_kind::path || node->kind == selector_node_kind::all ||
           node->kind == selector_node_kind::none;
}

// De Morgan's rule decides the shape: a negated "or" needs both sides to fail, so it is a
// conjunction, while a negated "and" is a choice between negated sides. "a minus b" means a and
// not b, so it turns into a choice when negated.
bool is_conjunctive(const descriptor& d) {
    const selector_node_kind kind = d.node->kind;
    if (kind == selector_node_kind::and_ || kind == selector_node_kind::minus)
        return !d.negated;
    return kind == selector_node_kind::or_ && d.negated;
}

descriptor left_of(const descriptor& d) {
    return {d.node->left, d.negated, d.keep && !d.negated};
}

// The right side of a minus flips the negation. A dropped keep never comes back: in "a minus (b
// minus c)" the term c ends up not negated, yet it counts as 1, not by its score.
descriptor right_of(const descriptor& d) {
    const bool negated = d.node->kind == selector_node_kind::minus ? !d.negated : d.negated;
    return {d.node->right, negated, d.keep && !negated};
}

// Every conjunction gets a register of its own, so alternatives never see each other's partial
// chains. Registers are then numbered in the order the chains flow (every operation's input below
// its output), which makes one pass over the operations sorted by input register enough.
class selector_compiler {
public:
    selector_compiler(memory_arena& arena, std::vector<scope_selector_term>& terms,
                      std::vector<scope_selector_operation>& operations)
        : arena_(arena), terms_(terms), operations_(operations) {}

    bool run(const scope_selector_node* root) {
        emit({root, false, true}, start_register, result_register);
        std::vector<uint32_t> numbers;
        // Numbering comes before anything is appended, so on failure both output lists are still
        // empty.
        if (!number_registers(numbers))
            return false;
        for (const symbolic_operation& op : symbolic_)
            operations_.push_back({op.term, uint8_t(numbers[op.input]), uint8_t(numbers[op.output])});
        for (const descriptor& leaf : leaves_)
            terms_.push_back(term_of(leaf));
        std::stable_sort(operations_.begin(), operations_.end(),
                         [](const auto& a, const auto& b) { return a.input < b.input; });
        return true;
    }

private:
    static constexpr uint32_t start_register = 0;
    static constexpr uint32_t result_register = 1;

    struct symbolic_operation {
        uint64_t term;
        uint32_t input;
        uint32_t output;
    };

    void emit(const descriptor& d, uint32_t input, uint32_t output) {
        if (is_leaf(d.node)) {
            // Operations and leaves grow together, so the operation's own index is also the index
            // of its term in terms_.
            symbolic_.push_back({symbolic_.size(), input, output});
            leaves_.push_back(d);
            return;
        }
        if (!is_conjunctive(d)) {
            emit(left_of(d), input, output);
            emit(right_of(d), input, output);
            return;
        }
        // For "a and (b or c)" the new register is 2: a goes from 0 to 2, then b and c both go
        // from 2 to 1. The right side can only run on once the left has put a value into the
        // middle register.
        const uint32_t mid = next_register_++;
        emit(left_of(d), input, mid);
        emit(right_of(d), mid, output);
    }

    // Topological numbers: the start 0, the result 63, the rest 1 upward; false when they do not
    // fit between.
    bool number_registers(std::vector<uint32_t>& numbers) const {
        const uint32_t count = next_register_;
        // Register count includes the start and the result; the others must fit into 1 to 62. The
        // count starts at 2, so the subtraction cannot wrap.
        if (count - 2 > scope_selector_result_register - 1)
            return false;
        std::vector<uint32_t> incoming(count, 0);
        std::vector<std::vector<uint32_t>> outgoing(count);
        for (const symbolic_operation& op : symbolic_) {
            ++incoming[op.output];
            outgoing[op.input].push_back(op.output);
        }
        numbers.assign(count, 0);
        std::vector<uint32_t> ready = {start_register};
        uint32_t next = 0;
        while (!ready.empty()) {
            const uint32_t r = ready.back();
            ready.pop_back();
            numbers[r] = r == result_register ? scope_selector_result_register : next++;
            // A register becomes ready only when the last operation writing to it is accounted
            // for, so one fed by two alternatives gets its number after the inputs of both.
            for (const uint32_t to : outgoing[r])
                if (--incoming[to] == 0)
                    ready.push_back(to);
        }
        return true;
    }

    scope_selector_term term_of(const descriptor& d) {
        scope_selector_term term;
        // A "none" leaf is stored as a negated term without atoms, as a negated "all" is, and a
        // negated "none" as a plain one. Terms thus need no kind of their own.
        term.negated = d.negated != (d.node->kind == selector_node_kind::none);
        term.keep_score = d.keep;
        if (d.node->kind == selector_node_kind::path && d.node->atom_count > 0) {
            // The atoms are copied because build frees the arena of the tree's nodes once
            // compiling succeeds, while the terms live on.
            auto* atoms = static_cast<uint64_t*>(arena_.allocate_aligned(8, d.node->atom_count * 8));
            std::memcpy(atoms, d.node->atoms, d.node->atom_count * 8);
            term.atom_count = d.node->atom_count;
            term.atoms = atoms;
        }
        return term;
    }

    memory_arena& arena_;
    std::vector<scope_selector_term>& terms_;
    std::vector<scope_selector_operation>& operations_;
    std::vector<symbolic_operation> symbolic_;
    std::vector<descriptor> leaves_;
    uint32_t next_register_ = 2;
};

} // namespace

bool compile_scope_selector(const scope_selector_node* root, memory_arena& arena,
                            std::vector<scope_selector_term>& terms,
                            std::vector<scope_selector_operation>& operations) {
    terms.clear();
    operations.clear();
    return selector_compiler(arena, terms, operations).run(root);
}

scope_selector::scope_selector(substring text, atom_table& atoms, const char** error)
    : atoms_(&atoms), own_terms_(std::make_unique<memory_arena>(arena_block_size, arena_block_size)) {
    build(text, *own_terms_, error);
}

// The terms arena belongs to the caller and must outlive the selector, whose steps point to atoms
// stored there.
scope_selector::scope_selector(substring text, atom_table& atoms, memory_arena& terms, const char** error)
    : atoms_(&atoms) {
    build(text, terms, error);
}

void scope_selector::build(substring text, memory_arena& terms, const char** error) {
    auto nodes = std::make_unique<memory_arena>(arena_block_size, arena_block_size);
    const scope_selector_node* root = parse_scope_selector(text, *nodes, *atoms_, error);
    if (compile_scope_selector(root, terms, terms_, operations_)) {
        steps_.reserve(operations_.size());
        for (const scope_selector_operation& op : operations_) {
            const scope_selector_term& term = terms_[op.term];
            steps_.push_back({term.atoms, term.atom_count, scope_atom_mask(term.atoms, term.atom_count),
                              term.negated, term.keep_score, op.input, op.output});
            // The result register is left out: it is numbered 63, and counting it would make match
            // clear the whole array for every selector.
            if (op.output != scope_selector_result_register)
                highest_register_ = std::max(highest_register_, op.output);
        }
        return;
    }
    terms_.clear();
    operations_.clear();
    // The tree points into this arena, so the selector takes it over when matching has to fall
    // back on the tree.
    nodes_ = std::move(nodes);
    tree_ = root;
}

namespace {

// A mask bit the path lacks settles the score as 0 without walking the path. A score of 12 then
// gives 12 with keep_score, 1 without it and 0 when negated; a score of 0 gives 1 when negated.
template <class Step>
uint64_t term_value(const Step& term, scope_atoms path, uint64_t path_mask) {
    const uint64_t score =
        (term.mask & ~path_mask) != 0 ? 0 : score_scope_path(term.atoms, term.atom_count, path);
    if (term.negated)
        return score == 0 ? 1 : 0;
    return term.keep_score || score == 0 ? score : 1;
}

} // namespace

// The mask must be that of the same path, or terms that match could be ruled out. Matching by the
// tree does not use it.
uint64_t scope_selector::match(scope_atoms path, uint64_t path_mask) const {
    if (tree_)
        return tree_->match(path);
    // Most rule selectors are one term: its value is the score.
    if (steps_.size() == 1)
        return term_value(steps_.front(), path, path_mask);
    // Only the registers the program uses are cleared: most selectors need a handful.
    uint64_t registers[scope_selector_registers];
    std::fill(registers, registers + highest_register_ + 1, 0);
    registers[scope_selector_result_register] = 0;
    registers[0] = 1;
    for (const step& op : steps_) {
        const uint64_t in = registers[op.input];
        // A zero input means that no chain has reached this register, so the term need not be
        // scored. The start register holds 1 to set the first terms going.
        if (in == 0)
            continue;
        const uint64_t value = term_value(op, path, path_mask);
        if (value == 0)
            continue;
        uint64_t& out = registers[op.output];
        // A chain carries its highest value, not a sum: a scoring 5 and then b scoring 9 gives 5,
        // then 9, while b counting as 1 leaves 5. Including out itself lets the best alternative
        // win.
        out = std::max({out, in, value});
    }
    return registers[scope_selector_result_register];
}

// A path too long for the array becomes the empty sequence and is matched as such.
uint64_t scope_selector::match_text(substring path) const {
    uint64_t entries[scope_atom_capacity];
    return match(intern_scope_atoms(path, entries, scope_atom_capacity, *atoms_));
}

bool scope_selector::matches_text(substring path) const {
    return match_text(path) != 0;
}

scope_selector_list::scope_selector_list()
    : atoms_(std::make_unique<atom_table>(arena_block_size, arena_block_size)),
      terms_(std::make_unique<memory_arena>(arena_block_size, arena_block_size)) {}

scope_selector_list::scope_selector_list(const std::vector<std::string>& texts) : scope_selector_list() {
    selectors_.reserve(texts.size());
    for (const std::string& text : texts)
        add(text);
}

// The selectors refer into the table and the arena: they go first.
scope_selector_list::~scope_selector_list() {
    selectors_.clear();
}

void scope_selector_list::add(substring text) {
    // All selectors share one table, so a path needs to be turned into atoms just once for the
    // whole list.
    selectors_.emplace_back(text, *atoms_, *terms_);
}

bool scope_selector_list::matches(scope_atoms path) const {
    return std::any_of(selectors_.begin(), selectors_.end(),
                       [&, mask = scope_atom_mask(path)](const auto& s) { return s.match(path, mask) != 0; });
}

// Returns the index of the selector with the highest score, or -1 when none matches. The strict
// comparison lets the earliest one win a tie.
int64_t scope_selector_list::best_match(scope_atoms path) const {
    int64_t best = -1;
    uint64_t best_score = 0;
    const uint64_t mask = scope_atom_mask(path);
    for (size_t i = 0; i < selectors_.size(); ++i) {
        const uint64_t score = selectors_[i].match(path, mask);
        if (score > best_score) {
            best_score = score;
            best = int64_t(i);
        }
    }
    return best;
}

void scope_selector_list::all_matches(scope_atoms path, std::vector<size_t>& out) const {
    out.clear();
    // Rule sets are matched for every styled token: the scratch is kept per thread.
    thread_local std::vector<std::pair<uint64_t, size_t>> scored;
    scored.clear();
    const uint64_t mask = scope_atom_mask(path);
    for (size_t i = 0; i < selectors_.size(); ++i)
        if (const uint64_t score = selectors_[i].match(path, mask))
            scored.emplace_back(score, i);
    // Sorts by score, then by index, weakest first: scores 7, 3 and 7 for selectors 0, 1 and 2
    // give the order 1, 0, 2.
    std::sort(scored.begin(), scored.end());
    for (const auto& entry : scored)
        out.push_back(entry.second);
}

namespace {

// The atoms sit in an array on this stack frame, so f must not keep or return the view it is
// given.
template <class F>
auto with_atoms(substring path, const atom_table& atoms, F&& f) {
    uint64_t entries[scope_atom_capacity];
    return f(intern_scope_atoms(path, entries, scope_atom_capacity, atoms));
}

} // namespace

bool scope_selector_list::matches(substring path) const {
    return with_atoms(path, *atoms_, [&](scope_atoms a) { return matches(a); });
}

int64_t scope_selector_list::best_match(substring path) const {
    return with_atoms(path, *atoms_, [&](scope_atoms a) { return best_match(a); });
}

void scope_selector_list::all_matches(substring path, std::vector<size_t>& out) const {
    with_atoms(path, *atoms_, [&](scope_atoms a) {
        all_matches(a, out);
        return 0;
    });
}
