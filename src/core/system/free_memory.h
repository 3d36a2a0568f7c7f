// Handing the heap's free pages back to the system.
#pragma once

class work_queue;

// Returns the pages that the heap holds free, in every allocator arena, to the system. Freeing a
// large structure built on another thread (a tab's history, loaded on its own thread) leaves its
// pages with that thread's arena until something asks for them: without this the process keeps
// them resident after the thread and its data are gone. Costs a walk over the arenas; call it
// after releasing much at once, not on every free. Does nothing where the C library cannot.
void release_free_memory();

// Posts release_free_memory to the queue, behind everything posted there before. Of several posted
// before the first of them runs (the tabs of a closing window, each posting once), only the last
// walks the arenas.
void post_release_free_memory(work_queue& queue);
