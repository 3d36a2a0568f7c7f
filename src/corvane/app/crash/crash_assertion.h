// The assertion record a crash report carries when no signal caused it: a pure virtual call or a
// reported invalid parameter. Its 776-byte layout is what a crash-generation server reads.
#pragma once

#include <cstdint>

enum : uint32_t {
    crash_assertion_invalid_parameter = 1,
    crash_assertion_pure_virtual_call = 2,
};

struct crash_assertion_record {
    char16_t expression[128] = {};
    char16_t function[128] = {};
    char16_t file[128] = {};
    uint32_t line = 0;
    uint32_t kind = 0;
};

static_assert(sizeof(crash_assertion_record) == 776);
