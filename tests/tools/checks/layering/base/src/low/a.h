#pragma once
#include <zlib.h>
#include <memory>
// #include "top/c.h" is only a comment.
int low_value();
