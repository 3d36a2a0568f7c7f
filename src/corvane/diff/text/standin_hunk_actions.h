// Temporary: the part of the hunk's shared actions object that the diff text controls read, until
// the hunk box's own lands.
#pragma once

#include "core/containers/index_set.h"

struct hunk_actions_handler {
    // The hunk's selected display lines; empty when none is selected.
    index_set selected_lines;
};
