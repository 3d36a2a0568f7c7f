// The line-diff engine: compares two texts line by line and emits unified-diff hunks to a sink.
#pragma once

#include <cstdint>

// A byte range. A null pointer or a size of 0 or below is an empty text.
struct text_span {
    const char* data = nullptr;
    int64_t size = 0;
};

// Bits of the flag word of compute_line_diff. The white-space bits are tested in the order 4, 8, 16
// and the first one set decides. Bits 32 and 64 are reserved for other algorithms; they are not
// built (no caller selects them) and the default comparison runs whatever their value.
namespace line_diff_flags {
inline constexpr uint32_t need_minimal = 2;
inline constexpr uint32_t ignore_whitespace = 4;
inline constexpr uint32_t ignore_whitespace_change = 8;
inline constexpr uint32_t ignore_whitespace_at_eol = 16;
inline constexpr uint32_t ignore_blank_lines = 128;
inline constexpr uint32_t whitespace_mask =
    ignore_whitespace | ignore_whitespace_change | ignore_whitespace_at_eol;
} // namespace line_diff_flags

// Bits of line_diff_emit_config::emit_flags. Values 1 (function names) and 4 (function context)
// are reserved: no caller asks for them and they are not built.
namespace line_diff_emit_flags {
inline constexpr uint32_t emit_common_lines = 2;
} // namespace line_diff_emit_flags

// Receives a hunk's 0-based old start, old count, new start and new count; negative aborts.
using line_diff_hunk_callback = int (*)(int64_t old_start, int64_t old_count, int64_t new_start,
                                        int64_t new_count, void* sink_data);

struct line_diff_emit_config {
    int32_t context_lines = 0;
    int32_t inter_hunk_context = 0;
    uint32_t emit_flags = 0;
    // When set, hunks are reported here instead of being written to the sink.
    line_diff_hunk_callback hunk_callback = nullptr;
};

// A hunk header arrives as one buffer; a line as two (prefix, line with its line feed) or three
// (plus the no-newline marker when the line lacks its line feed). Negative from write aborts.
struct line_diff_sink {
    void* data = nullptr;
    int (*write)(void* data, const text_span* buffers, int count) = nullptr;
};

// 0 on success, -1 on failure (allocation failure, or a negative result from the sink or the hunk
// callback). What was written before a failure stays written. Keeps no state between calls.
int compute_line_diff(text_span old_text, text_span new_text, uint32_t flags,
                      const line_diff_emit_config& config, const line_diff_sink& sink);

// Writes value in decimal without leading zeros, then a NUL; returns the number of digits. The
// output needs room for 21 bytes.
int write_decimal(char* output, uint64_t value);
