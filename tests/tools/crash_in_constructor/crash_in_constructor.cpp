// A library whose constructor faults, so that a process crashes while the dynamic loader holds its
// lock (the crash tests load it).
#include <sys/mman.h>

namespace {

__attribute__((constructor)) void fault_while_loading() {
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    *static_cast<volatile int*>(page) = 1;
}

} // namespace
