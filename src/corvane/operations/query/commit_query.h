// The commit search query language: "fix author:ann not path:docs/", "file:a.c line:10-20".
#pragma once

#include "core/text/substring.h"
#include "corvane/operations/query/query_node.h"

#include <cstdint>
#include <string>

// Parses a query. On a fault returns an invalid node, and stores the message and the byte offset of
// the token at fault into the outputs that are given. Blanks alone give an invalid node and no
// message. A query of more than 1000 terms fails ("Query has too many terms"). Pure: safe on any
// thread.
query_node parse_commit_query(substring text, std::string* error_text_out, uint64_t* error_offset_out);

// Cheaper terms first: swaps the operands of and/or nodes (throughout the tree) when the left one
// costs more. The result of the tree is unchanged.
void order_query_terms(query_node& node);
// -1 for file, file_lines and branch; 0 for parent counts, dates and invalid; 1 for text, author,
// commit and tree; 3 for path; 4 for contents; a not node its operand's, and/or the larger.
int32_t query_term_cost(const query_node& node);
