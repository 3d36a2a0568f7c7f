// The process's memory as the memory benchmarks report it: the heap in use and the resident size
// once the heap has given back its free pages.
#pragma once

#include <cstdio>
#include <malloc.h>
#include <unistd.h>

// Bytes the heap has handed out and not taken back, over every arena.
inline double heap_bytes() {
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd);
}

// The resident size after the heap has returned its free pages, so that only what is held counts.
inline double trimmed_resident_bytes() {
    malloc_trim(0);
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE));
}
