// How a changed file's text hunks are laid out: the page's automatic choice, the "diff_style"
// preference and the diff views all speak it.
#pragma once

#include <cstdint>

// The page resolves its automatic style before the views see it. Every value other than
// inline_hunks shows the hunks side by side.
enum class file_diff_style : int32_t {
    inline_hunks = 0,
    side_by_side = 1,
};
