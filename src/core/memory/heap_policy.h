// How the process heap hands freed memory back to the system.
#pragma once

// glibc gives the top of the heap back as soon as 128 KiB of it are free, and serves blocks from
// 128 KiB up with mappings of their own: a walk that fills and drops object caches over and over
// (blame reading hundreds of versions of a file) then takes fresh pages, and a page fault for
// each, at every turn. Kept instead, the freed pages serve the next allocations: up to 64 MiB of
// free heap top stays, and blocks below 32 MiB come from the heap. The peak size is unchanged.
void keep_freed_heap_pages();

// glibc gives a thread that allocates while another holds the heap's lock an arena of its own, up
// to eight per processor, and keeps every arena for the life of the process. Each tab's threads
// (history, lexing, git commands) took fresh arenas, and the few blocks that outlive a closed tab
// kept whole pages of them resident: opening twenty tabs and closing nineteen grew the resident
// size by 25 to 55 MB a round even after the heap gave back its free pages. Four arenas serve the
// program's worker threads without that growth.
void limit_heap_arenas();
