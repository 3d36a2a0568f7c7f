// The bus-error guard: one process-wide handler, and per thread the innermost armed range with
// the place to jump back to.
#include "ostrel/io/pack_read_guard.h"

#include <csetjmp>
#include <csignal>
#include <cstdint>
#include <mutex>

namespace ostrel {

namespace {

struct armed_range {
    sigjmp_buf jump;
    uintptr_t begin = 0;
    uintptr_t end = 0;
    armed_range* outer = nullptr;
};

thread_local armed_range* innermost = nullptr;
struct sigaction previous_action;

void on_bus_error(int signal, siginfo_t* info, void* ucontext) {
    const uintptr_t address = reinterpret_cast<uintptr_t>(info->si_addr);
    for (armed_range* range = innermost; range; range = range->outer)
        if (address >= range->begin && address < range->end)
            siglongjmp(range->jump, 1);
    // Not ours: hand the fault to whoever handled it before.
    if (previous_action.sa_flags & SA_SIGINFO) {
        if (previous_action.sa_sigaction) {
            previous_action.sa_sigaction(signal, info, ucontext);
            return;
        }
    } else if (previous_action.sa_handler != SIG_DFL && previous_action.sa_handler != SIG_IGN) {
        previous_action.sa_handler(signal);
        return;
    }
    // Default action: restore it and let the faulting instruction run again.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(SIGBUS, &fallback, nullptr);
}

void install_handler() {
    struct sigaction action {};
    action.sa_sigaction = on_bus_error;
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, &previous_action);
}

} // namespace

bool run_mapped_read(const void* begin, const void* end, void (*step)(void* context), void* context) {
    static std::once_flag installed;
    std::call_once(installed, install_handler);

    armed_range range;
    range.begin = reinterpret_cast<uintptr_t>(begin);
    range.end = reinterpret_cast<uintptr_t>(end);
    range.outer = innermost;
    // The handler runs with SA_NODEFER, so the signal mask needs no restoring after the jump.
    if (sigsetjmp(range.jump, 0) != 0) {
        innermost = range.outer;
        return false;
    }
    innermost = &range;
    step(context);
    innermost = range.outer;
    return true;
}

} // namespace ostrel
