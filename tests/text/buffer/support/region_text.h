// Region sets written and read as short texts in test tables: "[0,5] (9,2) (6,6)".
#pragma once

#include "text/buffer/regions/region_set.h"

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

inline std::vector<text_region> parse_regions(const std::string& text) {
    std::vector<text_region> out;
    long long a, b;
    int used;
    for (const char* p = text.c_str(); *p;) {
        if (std::sscanf(p, " %*[[(]%lld ,%lld%*[])]%n", &a, &b, &used) < 2)
            break;
        out.push_back(text_region{a, b, -1.0});
        p += used;
    }
    return out;
}

// Forward regions print as [a,b], reversed ones and carets as (a,b).
inline std::string regions_text(const std::vector<text_region>& regions) {
    std::ostringstream out;
    for (size_t i = 0; i < regions.size(); ++i) {
        const text_region& r = regions[i];
        bool forward = r.a < r.b;
        out << (i ? " " : "") << (forward ? '[' : '(') << r.a << ',' << r.b << (forward ? ']' : ')');
    }
    return out.str();
}

// A set holding exactly these regions, unmerged.
inline region_set regions_of(const std::string& text) {
    region_set s;
    s.regions = parse_regions(text);
    return s;
}
