// Custom properties in scope: each name (with its "--") to the declaration that set it last.
#pragma once

#include "core/memory/open_hash_table.h"
#include "ui/html/css/css_value.h"

// The declarations and their names view the style text, which must outlive the table's use.
using css_variable_table = open_hash_table<substring, const css_declaration*, text_key_traits>;
