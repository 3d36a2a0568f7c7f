// Operations on interned scope paths: texts of scopes each followed by one blank, interned in a
// lexer's path table so that equal paths are one pointer. Null stands for no path.
#pragma once

#include "core/text/substring.h"
#include "text/scopes/names/scope_name_table.h"

#include <cstdint>

// The number of scopes: the blanks in the text (0 for no path).
uint32_t scope_path_count(const scope_name* path);
// path + scope + " "; the path alone when the scope is empty; the empty path when both are.
const scope_name* scope_path_append(scope_name_table& table, const scope_name* path, substring scope);
// a + b; either alone when the other is absent; null when both are.
const scope_name* scope_path_concat(scope_name_table& table, const scope_name* a, const scope_name* b);
// The path up to and including its (k + 1)-th blank; the empty path when k is -1 or the path
// has fewer scopes.
const scope_name* scope_path_prefix(scope_name_table& table, const scope_name* path, int32_t k);
// The first a scopes, then (unless b is -1) the scopes after the first a + b. The path unchanged
// when it has fewer than a scopes; with a = 0 and b = -1 the empty path.
const scope_name* scope_path_remove(scope_name_table& table, const scope_name* path, int32_t a, int32_t b);
// The path without its last k scopes (k < 0 or k at least the count: the empty path).
const scope_name* scope_path_clear(scope_name_table& table, const scope_name* path, int32_t k);
