// Scratch buffers of the matcher.
#include "text/regex/match/match_scratch.h"

#include <cstdlib>
#include <cstring>

bool capture_log::grow() {
    if (capacity >= max_capture_records) {
        return false;
    }
    const uint32_t doubled = capacity == 0 ? 1024 : capacity * 2;
    void* moved = std::realloc(records, sizeof(capture_record) * doubled);
    if (moved == nullptr) {
        return false;
    }
    records = static_cast<capture_record*>(moved);
    capacity = doubled;
    return true;
}

match_scratch::~match_scratch() {
    std::free(thread_buffer_);
    std::free(captures_);
}

uint8_t* match_scratch::threads(size_t bytes) {
    if (bytes <= thread_capacity_) {
        return thread_buffer_;
    }
    const size_t size = thread_buffer_size(bytes);
    std::free(thread_buffer_);
    // Nothing needs zeros but the visit stamps, which next_stamp clears.
    thread_buffer_ = static_cast<uint8_t*>(std::malloc(size));
    if (thread_buffer_ == nullptr) {
        thread_capacity_ = 0;
        return nullptr;
    }
    thread_capacity_ = size;
    stamp_count_ = 0;
    return thread_buffer_;
}

size_t match_scratch::thread_buffer_size(size_t bytes) {
    // Small buffers take a common size; larger ones only what the program needs, since every
    // lookahead nesting level holds its own.
    return bytes <= 4064 ? 4064 : (bytes + 4095) / 4096 * 4096;
}

uint32_t match_scratch::next_stamp(uint32_t* stamps, size_t count) {
    // Stamps sit at the buffer's start, sized by the program; another size or a wrapped counter
    // clears them.
    if (count != stamp_count_ || ++stamp_ == 0) {
        std::memset(stamps, 0, count * sizeof(uint32_t));
        stamp_count_ = count;
        stamp_ = 1;
    }
    return stamp_;
}

capture_log match_scratch::take_log(bool need_room) {
    capture_log log{captures_, capture_capacity_, 0};
    captures_ = nullptr;
    capture_capacity_ = 0;
    if (need_room && log.capacity == 0) {
        // Without room the first save fails the search cleanly.
        (void)log.grow();
    }
    return log;
}

void match_scratch::keep_log(const capture_log& log) {
    std::free(captures_);
    captures_ = log.records;
    capture_capacity_ = log.capacity;
}

size_t match_scratch::reserved_bytes() const {
    // A loop, not recursion: lookaheads may nest a thousand deep.
    size_t total = 0;
    for (const match_scratch* scratch = this; scratch != nullptr; scratch = scratch->nested_.get()) {
        total += scratch->thread_capacity_ + size_t{scratch->capture_capacity_} * sizeof(capture_record);
    }
    return total;
}

match_scratch& match_scratch::nested() {
    if (nested_ == nullptr) {
        nested_ = std::make_unique<match_scratch>();
    }
    return *nested_;
}
