// Timeouts (work on the main thread after a delay) and deferred calls (work right after the
// current message, never while a platform dialog is open).
#pragma once

#include <functional>
#include <memory>

#include "core/memory/ref_counted.h"

class work_item;

// Runs the function on the main thread after delay_ms (0: as soon as the loop gets to it, before
// any timed item). Any thread.
// Time-outs take a std::function: one call, whose lambda carries what it needs.
void px_set_timeout(std::function<void()> function, int delay_ms);
void px_set_timeout_fn(void (*function)(void*), void* data, int delay_ms);
// The queue owns the item from then on.
void px_set_timeout_item(std::unique_ptr<work_item> item, int delay_ms);

// A timeout that px_cancel_timeout can stop. Main thread.
SP<ref_counted> px_set_cancellable_timeout(std::function<void()> function, int delay_ms);
// Drops the function (and what it captured); harmless twice or after the timeout ran.
void px_cancel_timeout(const SP<ref_counted>& handle);

// Main thread only.
void px_post_deferred(std::function<void()> function);
// Runs the queued deferred calls, including those they post, unless a platform dialog is open.
void px_run_deferred_calls();
void px_clear_deferred_calls();

// The number of platform dialogs open; deferred calls wait while it is above 0.
extern int modal_dialog_depth;
