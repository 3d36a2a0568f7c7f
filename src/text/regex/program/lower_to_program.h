// Direct lowering: a syntax tree to program code, node by node.
#pragma once

#include <cstddef>
#include <string>

class char_set_table;
struct fast_regex;
struct regex_node;

// Programs stop growing here; a pattern that asks for more fails to compile instead.
inline constexpr size_t max_program_size = size_t{1} << 20;

// Appends the tree's code to target's program (sets go to its set list). False with "Pattern too
// large" in error (when given) once the program passes max_program_size or the lowering its work
// budget; the program is then incomplete.
bool lower_to_program(const regex_node* tree, const char_set_table& table, fast_regex& target,
                      std::string* error);
