// The pack release timer.
#include "corvane/operations/source/pack_release.h"

#include "core/concurrency/work_queue.h"
#include "core/system/free_memory.h"
#include "ostrel/objects/object_store.h"

// Shared with the queued releases, which may come due after the source is gone.
struct pack_release::state {
    std::mutex mutex;
    SP<ostrel::object_store> objects;
    uint64_t generation = 0; // of the armed release; bumped by every arm and cancel
    bool armed = false;
    bool focused = false;
};

pack_release::pack_release(work_queue& delivery, SP<ostrel::object_store> objects)
    : delivery_(delivery), state_(std::make_shared<state>()) {
    state_->objects = std::move(objects);
}

pack_release::~pack_release() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    ++state_->generation;
    state_->armed = false;
    // Releases still queued must not keep the store (and its mappings) alive.
    state_->objects = nullptr;
}

void pack_release::arm_locked(int32_t delay_ms) {
    const uint64_t generation = ++state_->generation;
    state_->armed = true;
    delivery_.post(
        [held = state_, generation] {
            SP<ostrel::object_store> objects;
            {
                std::lock_guard<std::mutex> lock(held->mutex);
                if (!held->armed || held->generation != generation)
                    return;
                held->armed = false;
                objects = held->objects;
            }
            // Waits for running reads; reads that start later open the packs again.
            objects->close_packs();
            release_free_memory();
        },
        delay_ms);
}

void pack_release::after_operation() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    arm_locked(state_->focused ? pack_release_focused_ms : pack_release_unfocused_ms);
    if (!state_->focused)
        return;
    // While focused the mappings stay open for the next read, but the pages the reads touched need
    // not stay resident: a whole tree's objects lie all over a large pack, so one tree read leaves
    // most of it mapped in. Dropped pages come back from the file on the next read.
    delivery_.post(
        [held = state_, generation = state_->generation] {
            SP<ostrel::object_store> objects;
            {
                std::lock_guard<std::mutex> lock(held->mutex);
                if (!held->armed || held->generation != generation)
                    return;
                objects = held->objects;
            }
            objects->drop_resident_pack_pages();
            // What the reads allocated and freed goes back too: the program keeps freed heap pages
            // for the next allocations (heap_policy.h), which after a burst of reads over a large
            // tree (a status of every file, a whole tree's comparison) held tens of megabytes; the
            // release after a quiet period does the same.
            release_free_memory();
        },
        pack_release_unfocused_ms);
}

void pack_release::cancel_pending() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    ++state_->generation;
    state_->armed = false;
}

void pack_release::focus_gained() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->focused = true;
}

void pack_release::focus_lost() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->focused = false;
    if (state_->armed)
        arm_locked(pack_release_unfocused_ms);
}

bool pack_release::pending() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->armed;
}
