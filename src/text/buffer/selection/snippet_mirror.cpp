// Comparing snippet mirrors, as undo groups do to tell whether a command changed anything.
#include "text/buffer/selection/snippet_mirror.h"

bool operator==(const snippet_mirror& x, const snippet_mirror& y) {
    return x.source.a == y.source.a && x.source.b == y.source.b && x.mirror.a == y.mirror.a &&
           x.mirror.b == y.mirror.b && x.pattern == y.pattern && x.format == y.format && x.flags == y.flags &&
           x.dirty == y.dirty;
}
