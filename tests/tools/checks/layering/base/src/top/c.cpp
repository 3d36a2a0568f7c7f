#include "mid/b.h"
#include "low/a.h"
#  include <top/c.h>
