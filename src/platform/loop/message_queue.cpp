// The loop's message queue: thread messages behind a lock with their wake descriptor, messages
// posted to windows, and the pending quit.
#include "platform/loop/message_queue.h"

#include <deque>
#include <mutex>
#include <sys/eventfd.h>
#include <unistd.h>
#include <utility>

#include "core/concurrency/thread.h"
#include "platform/px_platform.h"
#include "platform/state/window_record.h"

namespace {

// Written from any thread.
std::mutex messages_mutex;
// The queue holds the messages; wake_fd merely ends the loop's wait.
std::deque<thread_message> thread_messages;
int wake_fd = -1;

// Main thread only.
std::deque<posted_window_message> posted_messages;
// Taking no message clears this; it stays set until message_queue_close, so every nested loop can
// see it.
bool quit_pending = false;

} // namespace

bool message_queue_open() {
    wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return wake_fd >= 0;
}

void message_queue_close() {
    if (wake_fd >= 0)
        close(wake_fd);
    // With -1 here, a later post still queues its message but writes to no closed descriptor.
    wake_fd = -1;
    {
        std::lock_guard lock(messages_mutex);
        thread_messages.clear();
    }
    posted_messages.clear();
    quit_pending = false;
}

int message_queue_wake_fd() {
    return wake_fd;
}

void message_queue_drain_wake() {
    uint64_t value;
    // The first read resets the eventfd's counter, however many posts added to it; the next finds
    // nothing and ends the loop.
    while (read(wake_fd, &value, sizeof value) > 0) {
    }
}

void px_post_thread_message(uint32_t message, intptr_t wparam) {
    {
        std::lock_guard lock(messages_mutex);
        // Queued before the write below, so a woken loop finds the message.
        thread_messages.push_back({message, wparam});
    }
    if (wake_fd >= 0) {
        const uint64_t one = 1;
        // A write that fails because the counter is full leaves the descriptor readable, so the
        // wake still happens.
        [[maybe_unused]] ssize_t written = write(wake_fd, &one, sizeof one);
    }
}

uint32_t px_ping() {
    return PX_WM_PING;
}

bool thread_message_waiting() {
    std::lock_guard lock(messages_mutex);
    return !thread_messages.empty();
}

std::optional<thread_message> take_thread_message() {
    std::lock_guard lock(messages_mutex);
    if (thread_messages.empty())
        return std::nullopt;
    // Copied out under the lock and handled after it is released, so a handler may itself post
    // without deadlocking.
    const thread_message message = thread_messages.front();
    thread_messages.pop_front();
    return message;
}

size_t loop_thread_message_count() {
    std::lock_guard lock(messages_mutex);
    return thread_messages.size();
}

void post_window_message(px_window_t* window, native_message message) {
    assert_main_thread();
    // The serial is noted now, so that a later window at the same address is not mistaken for this
    // one.
    posted_messages.push_back({window, window->serial, std::move(message)});
    // Wakes the loop: an empty thread message, which the loop takes and ignores.
    px_post_thread_message(0, 0);
}

std::optional<posted_window_message> take_posted_window_message() {
    if (posted_messages.empty())
        return std::nullopt;
    posted_window_message posted = std::move(posted_messages.front());
    // Removed before the caller handles it, so a nested loop cannot take it a second time.
    posted_messages.pop_front();
    return posted;
}

bool posted_window_message_waiting() {
    return !posted_messages.empty();
}

void loop_post_quit() {
    // Needs no wake: it is set on the main thread, which cannot be asleep in the loop's wait at
    // that moment.
    quit_pending = true;
}

bool loop_quit_pending() {
    return quit_pending;
}

void px_quit() {
    loop_post_quit();
}
