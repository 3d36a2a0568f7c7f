// The program's one logging path: debug output (with "--debug"), the registered listeners, and
// log_stream lines.
#pragma once

#include "core/base/error.h"

#include <atomic>
#include <cstdint>
#include <sstream>

// Set from the command line before other threads start; false by default.
extern std::atomic<bool> debug_output_enabled;

// A receiver of every log line, called on the thread that logged it.
class log_listener {
public:
    virtual ~log_listener() = default;
    // text is UTF-8 without a trailing newline.
    virtual void on_log(const source_location& location, const char* text) = 0;
};

// Added once, at the end; a null listener is ignored.
void register_log_listener(log_listener* listener);
// Once this returns the listener is never called again, also by a broadcast already under way
// on another thread: it waits for such a call to finish (a call on the unregistering thread
// itself is the caller's own and is not waited for).
void unregister_log_listener(log_listener* listener);

// With debug output on: writes "file:line function" padded to 65 columns, the text and a newline.
// Every line also goes to the listeners. Null function, file or text: nothing at all.
void log_with_location(const char* function, const char* file, int32_t line, const char* text);
// printf-style, cut to 4095 bytes; no prefix and no newline are added.
void log_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// One formatted line to standard output and to the debugger output (standard error), only with
// debug output on.
void log_to_debugger(const char* text);
void log_broadcast(const source_location& location, const char* text);

// One log line built with stream operators; emitted with log_with_location when it is destroyed.
class log_stream {
public:
    explicit log_stream(const char* function = "", const char* file = "", int32_t line = 0)
        : function_(function), file_(file), line_(line) {}
    log_stream(const log_stream&) = delete;
    log_stream& operator=(const log_stream&) = delete;
    // Emits the whole text with log_with_location; adds no newline.
    ~log_stream();

    template <class T>
    log_stream& operator<<(const T& value) {
        stream_ << value;
        return *this;
    }

    std::stringstream& stream() { return stream_; }

private:
    std::stringstream stream_{std::ios::in | std::ios::out};
    const char* function_;
    const char* file_;
    int32_t line_;
};
