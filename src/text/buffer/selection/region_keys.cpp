// The process-wide table of region keys.
#include "text/buffer/selection/region_keys.h"

const atom* region_key(substring name) {
    static atom_table table;
    return table.intern(name);
}
