// Compact text forms of regex trees, programs and graphs, for test expectations.
#pragma once

#include "text/regex/graph/regex_graph.h"
#include "text/regex/parse/regex_node.h"
#include "text/regex/program/program_code.h"
#include "text/regex/sets/char_set.h"

#include <string>

class char_set_table;

// ASCII members as runs, then "c:" and the category mask or the non-ASCII ranges (hex, inclusive).
std::string describe_set(const char_set& set);

// cat(a,b), alt(x,y), star(x), rep{2,4}(x), cap0(x), (?=x), set[...], ^, \b, assert:0x20, empty...
std::string dump_tree(const regex_node* node, const char_set_table& sets);

// One instruction per line: "offset: name operand". Stops with "bad" at a truncated instruction.
std::string disassemble(const regex_program& program);

// The states reachable from the start, numbered in the order first reached: one line per state,
// "s0: 'a'>s1 accept>s2", accepting states marked with "!".
std::string dump_graph(const regex_graph& graph);
