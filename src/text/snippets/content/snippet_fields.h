// Field numbers of snippet content: which names are numbered fields and the key that orders them.
#pragma once

#include <cstdint>
#include <string>

// Field 0 sorts last.
inline constexpr int32_t final_field_key = 2147483647;

// A non-empty name of decimal digits only.
bool is_field_number(const std::u32string& name);
// The decimal value, 0 as final_field_key; values too large for the key saturate just below it.
int32_t field_key(const std::u32string& name);
