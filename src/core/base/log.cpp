// Debug output and the listener list.
#include "core/base/log.h"

#include <algorithm>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

std::atomic<bool> debug_output_enabled{false};

namespace {

// The listeners, and the calls in progress so that unregistering can wait for them.
struct listener_list {
    std::mutex guard;
    std::condition_variable call_ended;
    std::vector<log_listener*> listeners;
    struct call {
        log_listener* listener;
        std::thread::id thread;
    };
    std::vector<call> calls;
};

// Lives until the process ends: lines may be logged during static destruction.
listener_list& list() {
    static listener_list* instance = new listener_list;
    return *instance;
}

bool is_registered(const listener_list& l, log_listener* listener) {
    return std::find(l.listeners.begin(), l.listeners.end(), listener) != l.listeners.end();
}

} // namespace

void register_log_listener(log_listener* listener) {
    if (!listener)
        return;
    listener_list& l = list();
    std::lock_guard hold(l.guard);
    if (!is_registered(l, listener))
        l.listeners.push_back(listener);
}

void unregister_log_listener(log_listener* listener) {
    listener_list& l = list();
    std::unique_lock hold(l.guard);
    auto it = std::find(l.listeners.begin(), l.listeners.end(), listener);
    if (it != l.listeners.end())
        l.listeners.erase(it);
    const std::thread::id self = std::this_thread::get_id();
    l.call_ended.wait(hold, [&] {
        return std::none_of(l.calls.begin(), l.calls.end(), [&](const listener_list::call& c) {
            return c.listener == listener && c.thread != self;
        });
    });
}

void log_broadcast(const source_location& location, const char* text) {
    if (!text)
        return;
    listener_list& l = list();
    std::vector<log_listener*> copy;
    {
        std::lock_guard hold(l.guard);
        copy = l.listeners;
    }
    const std::thread::id self = std::this_thread::get_id();
    for (log_listener* listener : copy) {
        {
            // Skips a listener that unregistered since the copy was taken.
            std::lock_guard hold(l.guard);
            if (!is_registered(l, listener))
                continue;
            l.calls.push_back({listener, self});
        }
        listener->on_log(location, text);
        std::lock_guard hold(l.guard);
        auto it = std::find_if(l.calls.begin(), l.calls.end(), [&](const listener_list::call& c) {
            return c.listener == listener && c.thread == self;
        });
        l.calls.erase(it);
        l.call_ended.notify_all();
    }
}

namespace {

// Standard error stands in for the debugger's window; when both streams reach the same file or
// terminal, one copy is enough.
bool standard_error_is_standard_output() {
    struct stat out {
    }, error{};
    return fstat(STDOUT_FILENO, &out) == 0 && fstat(STDERR_FILENO, &error) == 0 &&
           out.st_dev == error.st_dev && out.st_ino == error.st_ino;
}

} // namespace

void log_to_debugger(const char* text) {
    if (!text || !debug_output_enabled.load(std::memory_order_relaxed))
        return;
    std::fputs(text, stdout);
    std::fflush(stdout);
    if (!standard_error_is_standard_output())
        std::fputs(text, stderr);
}

void log_with_location(const char* function, const char* file, int32_t line, const char* text) {
    if (!function || !file || !text)
        return;
    if (debug_output_enabled.load(std::memory_order_relaxed)) {
        // The file name alone: __FILE__ holds '/' here, and paths from elsewhere may hold '\'.
        const char* name = file;
        for (const char* p = file; *p; ++p)
            if (*p == '/' || *p == '\\')
                name = p + 1;
        std::string out;
        // A line without a location (every log_stream line) gets no prefix: an empty one would
        // only be a colon, a zero and a column of blanks.
        if (*name || *function || line > 0) {
            // Each stage is cut to 127 characters on purpose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-truncation"
            char head[128];
            std::snprintf(head, sizeof head, "%s:%-3d %s", name, static_cast<int>(line), function);
            char prefix[128];
            std::snprintf(prefix, sizeof prefix, "%-65s ", head);
#pragma GCC diagnostic pop
            out = prefix;
        }
        out += text;
        out += '\n';
        log_to_debugger(out.c_str());
    }
    log_broadcast(source_location{function, file, line}, text);
}

void log_printf(const char* format, ...) {
    if (!format)
        return;
    char buffer[4096];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    buffer[sizeof buffer - 1] = 0;
    if (debug_output_enabled.load(std::memory_order_relaxed)) {
        // Each line on its own line, whether or not the caller ended it.
        std::string line = buffer;
        if (line.empty() || line.back() != '\n')
            line += '\n';
        log_to_debugger(line.c_str());
    }
    log_broadcast(source_location{"", "", -1}, buffer);
}

log_stream::~log_stream() {
    // A line logged where the memory ran out (often to say so) is lost rather than ending the
    // program: the destructor must not throw.
    try {
        const std::string text = stream_.str();
        log_with_location(function_, file_, line_, text.c_str());
    } catch (const std::bad_alloc&) {
    }
}
