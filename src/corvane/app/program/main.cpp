// The corvane program.
#include "corvane/app/entry/app_main.h"

#include "core/memory/heap_policy.h"
#include "core/system/process.h"

int main(int argc, char** argv) {
    // Reading history and blame fills and drops object caches over and over; keeping the freed
    // pages spares a page fault for each at every turn.
    keep_freed_heap_pages();
    // Before any thread starts: a closed tab's threads leave no arenas of their own behind.
    limit_heap_arenas();
    const int code = app_main(argc, argv);
    exit_process(code);
}
