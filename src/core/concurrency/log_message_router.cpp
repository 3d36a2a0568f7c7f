/*
 * Brings log lines from whichever thread wrote them to the main thread, where the kept history and
 * the listener list are used without a lock. A line logged on the main thread is delivered at
 * once; one from another thread is copied and posted, so it may arrive after main-thread lines
 * logged later. Delivery stores the line before calling the listeners, and a replay reads that
 * same store.
 */
#include "core/concurrency/log_message_router.h"

#include <algorithm>
#include <cstring>

#include "core/concurrency/thread.h"
#include "core/concurrency/work_queue.h"

// Holds its own copies of the strings, since the caller's pointers need not outlive on_log. The
// router pointer may be followed only while alive still reads true.
struct log_message_router::posted_line {
    std::shared_ptr<bool> alive;
    log_message_router* router = nullptr;
    std::string function;
    std::string file;
    int32_t line = 0;
    std::string text;
};

log_message_router::log_message_router(work_queue& main_queue)
    : main_queue_(main_queue), alive_(std::make_shared<bool>(true)) {
    register_log_listener(this);
}

log_message_router::~log_message_router() {
    unregister_log_listener(this);
    *alive_ = false;
}

void log_message_router::on_log(const source_location& location, const char* text) {
    if (!text)
        return;
    if (is_main_thread()) {
        deliver(location, text);
        return;
    }
    // One block per line, freed also when the queue drops it unrun.
    auto block =
        std::make_unique<posted_line>(posted_line{alive_, this, location.function ? location.function : "",
                                                  location.file ? location.file : "", location.line, text});
    main_queue_.post([block = std::move(block)] { deliver_posted(*block); });
}

void log_message_router::deliver_posted(const posted_line& posted) {
    if (!*posted.alive)
        return;
    posted.router->deliver(source_location{posted.function.c_str(), posted.file.c_str(), posted.line},
                           posted.text.c_str());
}

void log_message_router::deliver(const source_location& location, const char* text) {
    // Only the stored text is cut and counted; the listeners below get the line whole.
    entries_.push_back(entry{location.function ? location.function : "", location.file ? location.file : "",
                             location.line, std::string(text, strnlen(text, kept_bytes))});
    kept_bytes_ += entries_.back().text.size();
    // With 10 MiB kept, another 10 MiB line makes 20, over the bound of 16, so the older one goes.
    // No stored text exceeds the bound alone, so the newest line always stays.
    while (entries_.size() > kept_lines || kept_bytes_ > kept_bytes) {
        kept_bytes_ -= entries_.front().text.size();
        entries_.pop_front();
    }
    // A listener may remove itself (or another) while it is called.
    const std::vector<log_listener*> listeners = listeners_;
    // Searching the live list skips a listener removed by an earlier call; one added meanwhile
    // starts with the next line.
    for (log_listener* listener : listeners)
        if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end())
            listener->on_log(location, text);
}

void log_message_router::add_listener(log_listener* listener) {
    if (listener)
        listeners_.push_back(listener);
}

void log_message_router::remove_listener(log_listener* listener) {
    auto it = std::find(listeners_.begin(), listeners_.end(), listener);
    if (it != listeners_.end())
        listeners_.erase(it);
}

void log_message_router::replay(log_listener* listener) {
    if (!listener)
        return;
    for (const entry& e : entries_)
        listener->on_log(source_location{e.function.c_str(), e.file.c_str(), e.line}, e.text.c_str());
}
