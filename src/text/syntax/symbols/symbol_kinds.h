// What kind of symbol a scope path names (keyword, type, function ...) and its one-letter code.
#pragma once

#include "core/text/substring.h"
#include "ui/controls/kinds/symbol_kind.h"

#include <cstdint>

// The first selector list of the kind table that matches the path; ambiguous (0) when nothing does.
symbol_kind symbol_kind_of_scope(substring scope_path);
// The letter after "entity.name.", an attribute-name's next component in source code ('a'
// otherwise), 'i' for a toc-list id, else the kind's own letter; 0 when there is none.
uint8_t symbol_letter_of_scope(substring scope_path, symbol_kind kind);
