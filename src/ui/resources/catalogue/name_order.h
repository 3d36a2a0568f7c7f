// How the names of one volume are ordered and hashed; equal under compare means the same name.
#pragma once

#include "core/text/substring.h"

#include <cstdint>

struct name_order {
    int32_t (*compare)(substring a, substring b) = nullptr;
    uint64_t (*hash)(substring name) = nullptr;
};
