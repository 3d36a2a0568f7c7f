// A mirror of the active snippet field: a region that shows a transformed copy of the field's text.
#pragma once

#include "text/snippets/regex/utf32_regex.h"
#include "text/storage/records/text_region.h"

#include <cstdint>
#include <string>

struct snippet_mirror {
    text_region source;
    text_region mirror;
    // The transform: the source's text with the pattern's matches replaced by the format.
    utf32_regex pattern;
    std::u32string format;
    int32_t flags = 0;
    // The mirror must be recomputed at the end of the outermost undo group.
    bool dirty = true;
    // The mirror's end points come before the source's in the snippet's point table.
    bool mirror_before_source = false;
};

bool operator==(const snippet_mirror& x, const snippet_mirror& y);
