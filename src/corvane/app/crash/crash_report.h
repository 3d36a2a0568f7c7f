// The text of a crash report, written straight to a descriptor: nothing is allocated, so it can be
// written while the crashed process's heap is in any state.
#pragma once

#include "corvane/app/crash/crash_assertion.h"

#include <cstdint>
#include <sys/types.h>

struct crash_facts {
    // 0 when an assertion rather than a signal caused the report.
    int signal = 0;
    int code = 0;
    // The faulting address, and the instruction that faulted (0 when unknown).
    uintptr_t address = 0;
    uintptr_t instruction = 0;
    pid_t writing_thread = 0;
    pid_t requesting_thread = 0;
    const crash_assertion_record* assertion = nullptr;
    void* const* frames = nullptr;
    int frame_count = 0;
    // "corvane/linux/x64/2079"
    const char* product = "";
    const char* program = "";
};

// The signal, address, build, the threads involved, the assertion record when there is one and the
// backtrace. False when a write failed.
bool write_crash_report(int fd, const crash_facts& facts);
