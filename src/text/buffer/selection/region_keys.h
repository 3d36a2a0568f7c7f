// The interned keys of a selection's keyed regions: one process-wide table, used on the main thread.
#pragma once

#include "core/memory/atom_table.h"

#include <cstring>

const atom* region_key(substring name);

// Orders keys by their text, so walks over keyed regions do not depend on addresses.
struct region_key_less {
    bool operator()(const atom* x, const atom* y) const {
        const substring a = x ? x->text() : substring();
        const substring b = y ? y->text() : substring();
        const size_t n = std::min(a.size(), b.size());
        const int order = n ? std::memcmp(a.begin, b.begin, n) : 0;
        return order < 0 || (order == 0 && a.size() < b.size());
    }
};
