#include "mid/b.h"
# include <side/e.h>
