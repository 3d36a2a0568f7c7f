// A count with its noun, singular for one: "1 commit", "3 commits", "2 modified files".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

std::string format_count(uint64_t count, std::string_view noun);
