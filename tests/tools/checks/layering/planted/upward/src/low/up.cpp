#include "low/a.h"

#include "mid/b.h"
