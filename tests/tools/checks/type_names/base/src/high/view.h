// Uses the names of shapes.h without defining them again.
#pragma once

#include "low/shapes.h"

namespace geo {
struct point;
enum class side : int;
template <>
struct traits<point> {
    static constexpr int size = 2;
};
} // namespace geo

// Another namespace, another name.
namespace ui {
struct point {
    int x = 0;
};
using length = float;
} // namespace ui

// Repeating a C library's forward typedef names the same type.
typedef struct _lib_handle lib_handle;

struct stat* file_status(const char* path);
const char* const banner = "struct point { int x; };";
/* struct point { int x; }; */
// using length = int;

inline int measure() {
    struct point {
        int x;
    } p{1};
    return p.x;
}
