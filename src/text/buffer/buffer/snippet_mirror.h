// A mirror of the active snippet field: a region that shows a transformed copy of the field's text.
#pragma once

#include "text/storage/model/text_region.h"

#include <cstdint>
#include <string>

struct snippet_mirror {
    text_region source;
    text_region mirror;
    // The transform: a regular expression over code points, its format and flags. Kept as text
    // until the code-point regex wrapper exists; nothing rewrites mirrors before then.
    std::u32string pattern;
    std::u32string format;
    int32_t flags = 0;
    // The mirror must be recomputed at the end of the outermost undo group.
    bool dirty = true;
    // The mirror's end points come before the source's in the snippet's point table.
    bool mirror_before_source = false;
};

bool operator==(const snippet_mirror& x, const snippet_mirror& y);
