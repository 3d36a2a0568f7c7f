// What the inline diff keeps with each hunk of modified lines, and the colour list it hands the
// renderer.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

struct scope_name;

struct hunk_record {
    int32_t line_count = 0;
    // The hunk's last line stands for lines deleted after it.
    bool deleted_only_end = false;
    // Its first line stands for lines deleted before it.
    bool deleted_only_start = false;
};

// Each pair: the text from the previous pair's position (or 0) up to this one carries the scope;
// a null scope adds none.
using inline_diff_colors = std::vector<std::pair<int64_t, const scope_name*>>;
