// What a posted closure holds of its window: the window clears the pointer when it dies, so a
// closure that runs later can tell.
#pragma once

#include "core/memory/ref_counted.h"

class window_impl;

// The count is atomic because the work queue copies and frees the closures that hold it; the window
// pointer is written and read on the main thread only.
class window_weak_handle : public ref_counted {
public:
    explicit window_weak_handle(window_impl* w) : window(w) {}
    window_impl* window;
};
