// How the update's background operations reach the service and hand their outcome back.
#pragma once

#include "core/concurrency/work_queue.h"

#include <cstdint>

struct update_delivery {
    // Results, progress and status are posted here: the main thread's queue in the program. Its
    // clock also measures how long a check took.
    work_queue* main_queue = nullptr;
    // 0 for HTTPS's own port; tests reach a loopback server through it.
    std::uint16_t port = 0;
};
