// Intrusive reference counting: ref_counted, the SP pointer and weak references through a proxy.
#pragma once

#include "core/memory/spin_lock.h"

#include <atomic>
#include <cstdint>
#include <utility>

class ref_counted;

// Observes a ref_counted object without keeping it alive. The object holds one count on its
// proxy; every weak holder holds another. Whoever drops the count to zero frees the proxy.
class weak_ref_proxy {
public:
    explicit weak_ref_proxy(ref_counted* object) : object_(object) {}

    void add_holder() { count_.fetch_add(1, std::memory_order_relaxed); }
    void release_holder() {
        if (count_.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }

    // The object with one reference added for the caller, or null once it is being destroyed.
    // Safe against a concurrent last release on another thread.
    ref_counted* lock();
    // The raw object pointer: only meaningful on the thread that would destroy the object.
    ref_counted* object() const { return object_.load(std::memory_order_acquire); }

private:
    friend class ref_counted;
    void detach();

    std::atomic<ref_counted*> object_;
    std::atomic<int32_t> count_{1};
    // Held for a few instructions while lock() touches the object, so that the object's memory
    // cannot be freed under it.
    spin_lock busy_;
};

class ref_counted {
public:
    ref_counted() = default;
    ref_counted(const ref_counted&) = delete;
    ref_counted& operator=(const ref_counted&) = delete;

    void add_ref() const { count_.fetch_add(1, std::memory_order_relaxed); }
    // Calls destroy() when the count drops to zero, on the releasing thread.
    void release() const {
        if (count_.fetch_sub(1, std::memory_order_acq_rel) == 1)
            const_cast<ref_counted*>(this)->destroy();
    }
    // Adds a reference only while the count is above zero; used by weak holders.
    bool try_add_ref() const;
    int32_t ref_count() const { return count_.load(std::memory_order_relaxed); }

    // Created on first call; the same proxy for every caller.
    weak_ref_proxy* weak_proxy();

protected:
    // Runs once, when the last reference goes. The default deletes the object; a class may hand
    // its destruction elsewhere.
    virtual void destroy() { delete this; }
    virtual ~ref_counted();

private:
    mutable std::atomic<int32_t> count_{0};
    std::atomic<weak_ref_proxy*> proxy_{nullptr};
};

// Holds one reference to a ref_counted object.
template <class T>
class SP {
public:
    SP() = default;
    SP(std::nullptr_t) {}
    SP(T* object) : object_(object) {
        if (object_)
            object_->add_ref();
    }
    SP(const SP& other) : SP(other.object_) {}
    SP(SP&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    template <class U>
    SP(const SP<U>& other) : SP(other.get()) {}
    template <class U>
    SP(SP<U>&& other)
    noexcept : object_(other.detach()) {}
    ~SP() { reset(); }

    SP& operator=(const SP& other) {
        SP(other).swap(*this);
        return *this;
    }
    SP& operator=(SP&& other) noexcept {
        SP(std::move(other)).swap(*this);
        return *this;
    }

    // Takes over a reference the caller already holds.
    static SP adopt(T* object) {
        SP p;
        p.object_ = object;
        return p;
    }
    // Gives up the reference without releasing it.
    T* detach() { return std::exchange(object_, nullptr); }

    void reset() {
        if (T* old = std::exchange(object_, nullptr))
            old->release();
    }
    void swap(SP& other) noexcept { std::swap(object_, other.object_); }

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }
    bool operator==(const SP& other) const { return object_ == other.object_; }
    bool operator==(std::nullptr_t) const { return object_ == nullptr; }

private:
    T* object_ = nullptr;
};

template <class T, class... Args>
SP<T> make_sp(Args&&... args) {
    return SP<T>(new T(std::forward<Args>(args)...));
}

// A weak holder: keeps the proxy, never the object. lock() hands out the object only while it
// is alive.
template <class T>
class weak_ref {
public:
    weak_ref() = default;
    weak_ref(T* object) : object_(object), proxy_(object ? object->weak_proxy() : nullptr) {
        if (proxy_)
            proxy_->add_holder();
    }
    weak_ref(const SP<T>& object) : weak_ref(object.get()) {}
    weak_ref(const weak_ref& other) : object_(other.object_), proxy_(other.proxy_) {
        if (proxy_)
            proxy_->add_holder();
    }
    weak_ref(weak_ref&& other) noexcept
        : object_(std::exchange(other.object_, nullptr)), proxy_(std::exchange(other.proxy_, nullptr)) {}
    weak_ref& operator=(weak_ref other) noexcept {
        std::swap(object_, other.object_);
        std::swap(proxy_, other.proxy_);
        return *this;
    }
    ~weak_ref() { reset(); }

    void reset() {
        if (weak_ref_proxy* proxy = std::exchange(proxy_, nullptr))
            proxy->release_holder();
        object_ = nullptr;
    }

    // The object, or null once it has been destroyed (or is being destroyed).
    SP<T> lock() const {
        if (!proxy_ || !proxy_->lock())
            return SP<T>();
        return SP<T>::adopt(object_);
    }
    bool expired() const { return !proxy_ || proxy_->object() == nullptr; }

private:
    // Kept beside the proxy so that no downcast through a virtual base is needed.
    T* object_ = nullptr;
    weak_ref_proxy* proxy_ = nullptr;
};
