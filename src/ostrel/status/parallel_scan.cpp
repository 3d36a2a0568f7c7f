// The seat that threads outside the task scheduler take turns on.
#include "ostrel/status/parallel_scan.h"

namespace ostrel {

std::mutex& scan_loop_seat() {
    static std::mutex seat;
    return seat;
}

} // namespace ostrel
