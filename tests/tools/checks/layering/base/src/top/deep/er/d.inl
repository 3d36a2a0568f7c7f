#include "mid/b.h"
