// The process's memory as the memory benchmarks report it: the heap in use, the resident size as
// it stands or once the heap has given back its free pages, and the figures of /proc/self/status.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <string>
#include <unistd.h>

// Bytes the heap has handed out and not taken back, over every arena.
inline double heap_bytes() {
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd);
}

// The resident size as the program leaves it.
inline double resident_bytes() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE));
}

// The resident size after the heap has returned its free pages, so that only what is held counts.
inline double trimmed_resident_bytes() {
    malloc_trim(0);
    return resident_bytes();
}

// The number on the line of /proc/self/status that starts with `key` ("Threads:", or a size in kB
// such as "VmRSS:"); 0 when there is no such line.
inline double status_figure(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0)
            return std::atof(line.c_str() + std::strlen(key));
    return 0;
}
