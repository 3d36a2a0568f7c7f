/*
 * Defines low_value beside a string that only looks like an include.
 */
#include "low/a.h"
#include "a.h"
#include "lowly/helper.h"
const char* text = "#include \"top/c.h\"";
int low_value() { return 1; }
