#pragma once
#include "low/a.h"
#include <foo/foo.h>
