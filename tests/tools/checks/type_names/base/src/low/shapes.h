// Near misses the check must accept: each name below is defined once per namespace.
#pragma once

#define DECLARE_RECORD(name) \
    struct name {            \
        int value;           \
    };

struct point;

namespace geo {

struct point {
    double x = 0;
    double y = 0;
};

enum class side : int { left, right };
using length = double;

template <class T>
struct traits;

class canvas {
public:
    // Nested types are the class's own, not the namespace's.
    struct point {
        int x = 0;
    };
    using length = int;
    enum kind { plain, fancy };

    void draw() {
        struct local {
            int n;
        };
        using counter = long;
    }
};

} // namespace geo

namespace outer {
namespace inner {
class widget final {};
} // namespace inner
} // namespace outer

typedef struct _lib_handle lib_handle;

extern "C" {
struct c_record {
    int a;
};
}
