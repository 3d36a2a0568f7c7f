// Compiled scope selectors: a flat register program over the selector's terms, for selectors
// matched again and again, and ordered lists of them for rule sets.
#pragma once

#include "core/memory/memory_arena.h"
#include "text/scopes/selectors/scope_selector_node.h"

#include <cstdint>
#include <memory>
#include <vector>

struct scope_selector_term {
    uint8_t negated = 0;
    // Without it a matching term counts 1, whatever its score.
    uint8_t keep_score = 0;
    uint64_t atom_count = 0;
    const uint64_t* atoms = nullptr;
};

struct scope_selector_operation {
    uint64_t term = 0;
    uint8_t input = 0;
    uint8_t output = 0;
};

inline constexpr uint32_t scope_selector_registers = 64;
inline constexpr uint8_t scope_selector_result_register = 63;

// Tied to the atom table it was parsed with, which must outlive it.
class scope_selector {
public:
    // Terms go to an arena of the selector's own.
    scope_selector(substring text, atom_table& atoms, const char** error = nullptr);
    // Terms go to terms, which must outlive the selector.
    scope_selector(substring text, atom_table& atoms, memory_arena& terms, const char** error = nullptr);
    scope_selector(scope_selector&&) noexcept = default;
    scope_selector& operator=(scope_selector&&) noexcept = default;

    uint64_t match(scope_atoms path) const { return match(path, scope_atom_mask(path)); }
    // With the path's scope_atom_mask, for callers that match one path many times.
    uint64_t match(scope_atoms path, uint64_t path_mask) const;
    // Whether the scope path text scores above zero.
    bool matches_text(substring path) const;
    uint64_t match_text(substring path) const;

    const atom_table& atoms() const { return *atoms_; }
    // A selector whose program would need more than the register file is matched by its tree.
    bool uses_tree() const { return tree_ != nullptr; }
    const std::vector<scope_selector_term>& terms() const { return terms_; }
    const std::vector<scope_selector_operation>& operations() const { return operations_; }

private:
    void build(substring text, memory_arena& terms, const char** error);

    atom_table* atoms_;
    std::unique_ptr<memory_arena> own_terms_;
    std::vector<scope_selector_term> terms_;
    std::vector<scope_selector_operation> operations_;
    // The operations with their terms folded in, in the same order: what matching runs.
    struct step {
        const uint64_t* atoms;
        uint64_t atom_count;
        uint64_t mask;
        uint8_t negated;
        uint8_t keep_score;
        uint8_t input;
        uint8_t output;
    };
    std::vector<step> steps_;
    // The highest intermediate register the operations use (0 when none).
    uint8_t highest_register_ = 0;
    // Only for the tree fallback.
    std::unique_ptr<memory_arena> nodes_;
    const scope_selector_node* tree_ = nullptr;
};

// Compiles root into terms and operations (sorted by input register). False when the program
// needs a register above the intermediate ones; the outputs are then unusable.
bool compile_scope_selector(const scope_selector_node* root, memory_arena& arena,
                            std::vector<scope_selector_term>& terms,
                            std::vector<scope_selector_operation>& operations);

// Selectors of one rule set, referred to by index, with an atom table of their own.
class scope_selector_list {
public:
    scope_selector_list();
    explicit scope_selector_list(const std::vector<std::string>& texts);
    scope_selector_list(const scope_selector_list&) = delete;
    scope_selector_list& operator=(const scope_selector_list&) = delete;
    ~scope_selector_list();

    void add(substring text);
    size_t size() const { return selectors_.size(); }
    const scope_selector& at(size_t index) const { return selectors_[index]; }
    const atom_table& atoms() const { return *atoms_; }

    // True as soon as one selector, in list order, scores above zero.
    bool matches(scope_atoms path) const;
    // The highest score, the earliest on ties; -1 when nothing matches.
    int64_t best_match(scope_atoms path) const;
    // Every matching index by ascending score, then ascending index: the strongest comes last.
    void all_matches(scope_atoms path, std::vector<size_t>& out) const;

    bool matches(substring path) const;
    int64_t best_match(substring path) const;
    void all_matches(substring path, std::vector<size_t>& out) const;

private:
    std::unique_ptr<atom_table> atoms_;
    std::unique_ptr<memory_arena> terms_;
    std::vector<scope_selector> selectors_;
};
