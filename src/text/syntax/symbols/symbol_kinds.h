// What kind of symbol a scope path names (keyword, type, function ...) and its one-letter code.
#pragma once

#include "core/text/substring.h"

#include <cstdint>

enum symbol_kind : uint8_t {
    symbol_kind_none = 0,
    symbol_kind_keyword = 1,
    symbol_kind_type = 2,
    symbol_kind_function = 3,
    symbol_kind_namespace = 4,
    symbol_kind_navigation = 5,
    symbol_kind_markup = 6,
    symbol_kind_variable = 7,
    symbol_kind_snippet = 8,
};

// "Keyword" ... "Snippet"; empty for none.
const char* symbol_kind_name(uint8_t kind);
// The first selector list of the kind table that matches the path; none when nothing does.
uint8_t symbol_kind_of_scope(substring scope_path);
// The letter after "entity.name.", an attribute-name's next component in source code ('a'
// otherwise), 'i' for a toc-list id, else the kind's own letter; 0 when there is none.
uint8_t symbol_letter_of_scope(substring scope_path, uint8_t kind);
