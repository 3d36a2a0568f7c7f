// When a repository's pack mappings are released: after a quiet period that follows the last
// operation, long while the tab's window has input focus and short while it has not, so that
// other programs may rewrite the packs. While focused, the pages the reads left resident are dropped
// after the short period, the mappings kept, and the heap's free pages are given back.
#pragma once

#include "core/memory/ref_counted.h"

#include <cstdint>
#include <memory>
#include <mutex>

class work_queue;

namespace ostrel {
class object_store;
}

inline constexpr int32_t pack_release_focused_ms = 10000;
inline constexpr int32_t pack_release_unfocused_ms = 50;

// Arms, replaces and cancels the one pending release from any thread; the release itself runs on
// the delivery queue after its delay. Replacements are serialised, so no release is lost or run
// twice, and a release that was replaced or cancelled does nothing when its item comes due.
class pack_release {
public:
    pack_release(work_queue& delivery, SP<ostrel::object_store> objects);
    // Cancels a pending release.
    ~pack_release();
    pack_release(const pack_release&) = delete;
    pack_release& operator=(const pack_release&) = delete;

    // An operation ended: replaces any pending release by one after the delay for the focus.
    void after_operation();
    // A request was queued: nothing is released until its operation ends.
    void cancel_pending();
    void focus_gained();
    // A pending release is brought forward to the short delay; with none pending nothing is armed.
    void focus_lost();

    bool pending() const;

private:
    struct state;

    void arm_locked(int32_t delay_ms);

    work_queue& delivery_;
    std::shared_ptr<state> state_;
};
