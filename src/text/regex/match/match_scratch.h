// The matcher's per-search state: the caller-owned scratch, the capture log and a run's result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

inline constexpr uint32_t no_capture = ~uint32_t{0};

// A search that would need more capture records than this (16 MiB) gives up as too complex.
inline constexpr uint32_t max_capture_records = uint32_t{1} << 20;
// Thread runs inside lookaheads one search may spend before it gives up as too complex: bodies
// that scan to the text end at every position would otherwise cost the square of the text.
inline constexpr uint64_t default_lookahead_work = 10'000'000;
// Thread buffer bytes one search may hold across its lookahead nesting levels before it gives up
// as too complex: each level holds buffers sized by the whole program, so deep nesting of a
// large program would otherwise take depth times program size.
inline constexpr size_t max_search_buffer_bytes = size_t{64} << 20;
// What a search that gave up reports.
inline constexpr const char* match_too_complex = "match too complex";

// Links are 32-bit, so a search may append more than 65535 records and its chains stay whole.
struct capture_record {
    uint32_t previous; // no_capture: none
    uint32_t slot;
    const void* position;
};

// Every thread of one search appends here; a thread's captures are the chain from its head.
struct capture_log {
    capture_record* records = nullptr;
    uint32_t capacity = 0;
    uint32_t count = 0;

    // Room for one more record, doubling the storage when full; false when the storage cannot
    // grow (past max_capture_records or out of memory), leaving the log as it was.
    bool grow();
};

struct raw_match {
    bool matched = false;
    const void* start = nullptr;
    const void* end = nullptr;
    uint32_t capture_head = no_capture;
    uint32_t pattern = 0;
};

// Position flags that op_assert tests.
enum position_flag : uint32_t {
    at_text_begin = 0x01,
    at_text_end = 0x02,
    at_line_begin = 0x04,
    at_line_end = 0x08,
    at_word_boundary = 0x10,
    at_thread_start = 0x20,
    at_search_start = 0x40,
};

// match_mode bits.
inline constexpr uint32_t match_anchored = 1;
inline constexpr uint32_t match_flag_search_start = 2;

// Reused across searches by one search at a time. Lookaheads run in the nested scratch, one per
// nesting depth, made on first use.
class match_scratch {
public:
    match_scratch() = default;
    match_scratch(const match_scratch&) = delete;
    match_scratch& operator=(const match_scratch&) = delete;
    ~match_scratch();

    // At least bytes of thread buffer, or null when that much cannot be had.
    uint8_t* threads(size_t bytes);
    // What threads(bytes) holds when it has to allocate.
    static size_t thread_buffer_size(size_t bytes);
    // The capture storage as a log of count 0, with room for 1024 records when it has none.
    capture_log take_log(bool need_room);
    void keep_log(const capture_log& log);
    match_scratch& nested();
    // A fresh stamp for the count visit stamps at the start of the thread buffer: a program
    // offset reached twice in one step runs once.
    uint32_t next_stamp(uint32_t* stamps, size_t count);

    // Why the last search through this scratch gave up (match_too_complex), or null when it ran
    // to its end; a search that gave up reports no match.
    const char* failure() const { return failure_; }
    void set_failure(const char* failure) { failure_ = failure; }
    // Lookahead work each search may spend (default_lookahead_work).
    uint64_t lookahead_work() const { return lookahead_work_; }
    void set_lookahead_work(uint64_t work) { lookahead_work_ = work; }
    // Bytes of thread buffers and capture storage this scratch and its nested ones hold.
    size_t reserved_bytes() const;

private:
    uint8_t* thread_buffer_ = nullptr;
    size_t thread_capacity_ = 0;
    capture_record* captures_ = nullptr;
    uint32_t capture_capacity_ = 0;
    uint32_t stamp_ = 0;
    size_t stamp_count_ = 0;
    const char* failure_ = nullptr;
    uint64_t lookahead_work_ = default_lookahead_work;
    std::unique_ptr<match_scratch> nested_;
};
