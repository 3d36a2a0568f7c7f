// Weak proxies and the guarded hand-out of objects to weak holders.
#include "core/memory/ref_counted.h"

bool ref_counted::try_add_ref() const {
    int32_t n = count_.load(std::memory_order_relaxed);
    while (n > 0)
        if (count_.compare_exchange_weak(n, n + 1, std::memory_order_acq_rel, std::memory_order_relaxed))
            return true;
    return false;
}

weak_ref_proxy* ref_counted::weak_proxy() {
    weak_ref_proxy* proxy = proxy_.load(std::memory_order_acquire);
    if (proxy)
        return proxy;
    weak_ref_proxy* created = new weak_ref_proxy(this);
    if (proxy_.compare_exchange_strong(proxy, created, std::memory_order_acq_rel, std::memory_order_acquire))
        return created;
    delete created;
    return proxy;
}

ref_counted::~ref_counted() {
    if (weak_ref_proxy* proxy = proxy_.load(std::memory_order_acquire))
        proxy->detach();
}

ref_counted* weak_ref_proxy::lock() {
    spin_lock_guard hold(busy_);
    ref_counted* object = object_.load(std::memory_order_acquire);
    // A count of zero means the last reference is gone and destruction has begun.
    if (object && !object->try_add_ref())
        return nullptr;
    return object;
}

void weak_ref_proxy::detach() {
    // Waits out a lock() that may be reading the object's count right now.
    {
        spin_lock_guard hold(busy_);
        object_.store(nullptr, std::memory_order_release);
    }
    release_holder();
}
