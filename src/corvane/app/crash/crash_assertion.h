// The assertion record a crash report carries when no signal caused it: a pure virtual call or a
// reported invalid parameter. Its 776-byte layout is what a crash-generation server reads.
#pragma once

#include <cstdint>

// The numbers are the record's, as the server reads them.
enum class crash_assertion_kind : uint32_t {
    none = 0,
    invalid_parameter = 1,
    pure_virtual_call = 2,
};

struct crash_assertion_record {
    char16_t expression[128] = {};
    char16_t function[128] = {};
    char16_t file[128] = {};
    uint32_t line = 0;
    crash_assertion_kind kind = crash_assertion_kind::none;
};

static_assert(sizeof(crash_assertion_record) == 776);
