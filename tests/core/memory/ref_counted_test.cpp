// Reference counts, SP ownership and weak references.
#include "core/memory/ref_counted.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Checks single-threaded counting, ownership by SP and weak references, using small types that
// report their own destruction through a borrowed counter. An object starts with count zero; SP
// copies raise the count, moves pass the reference on, and the last release calls destroy, which
// deletes the object unless overridden. Weak references reach the object through one proxy, which
// must answer null once the object is gone.
struct tracked : ref_counted {
    explicit tracked(int* destroyed) : destroyed(destroyed) {}
    ~tracked() override { ++*destroyed; }
    int* destroyed;
};

struct base_a : virtual ref_counted {};
struct base_b : virtual ref_counted {};
// Both bases inherit ref_counted virtually, so this type has a single counter; without that it
// would hold two separate counts.
struct both : base_a, base_b {
    explicit both(int* destroyed) : destroyed(destroyed) {}
    ~both() override { ++*destroyed; }
    int* destroyed;
};

// Hands its destruction elsewhere instead of deleting itself.
struct parked : ref_counted {
    void destroy() override { ++destroy_calls; }
    int destroy_calls = 0;
    // Must be called after the last release, since destroy here only counts and frees nothing.
    void finish() { delete this; }
};

TEST(ref_counted, sp_holds_exactly_one_reference) {
    int destroyed = 0;
    tracked* raw = new tracked(&destroyed);
    EXPECT_EQ(raw->ref_count(), 0);
    {
        SP<tracked> a(raw);
        EXPECT_EQ(raw->ref_count(), 1);
        SP<tracked> b = a;
        EXPECT_EQ(raw->ref_count(), 2);
        SP<tracked> c = std::move(b);
        EXPECT_EQ(raw->ref_count(), 2);
        EXPECT_FALSE(b);
        c = nullptr;
        EXPECT_EQ(raw->ref_count(), 1);
        // Self-assignment at count 1 must not release first, or the object would be destroyed
        // while still in use.
        a = a;
        EXPECT_EQ(raw->ref_count(), 1);
        SP<tracked> other = make_sp<tracked>(&destroyed);
        a = other;
        EXPECT_EQ(destroyed, 1) << "assignment released the previous object";
    }
    // Both a and other held the second object, so it goes only when the scope ends.
    EXPECT_EQ(destroyed, 2);
}

TEST(ref_counted, objects_with_several_counted_bases_have_one_count) {
    int destroyed = 0;
    SP<both> object = make_sp<both>(&destroyed);
    SP<base_a> a = object;
    SP<base_b> b = object;
    EXPECT_EQ(object->ref_count(), 3);
    object.reset();
    a.reset();
    EXPECT_EQ(destroyed, 0);
    // The last release comes through a base pointer and must still run the destructor of the whole
    // object.
    b.reset();
    EXPECT_EQ(destroyed, 1);
}

TEST(ref_counted, destroy_runs_once_and_may_be_overridden) {
    parked* p = new parked;
    SP<parked> first(p);
    SP<parked> second = first;
    first.reset();
    EXPECT_EQ(p->destroy_calls, 0);
    second.reset();
    EXPECT_EQ(p->destroy_calls, 1);
    p->finish();
}

TEST(ref_counted, last_release_on_another_thread_destroys_there_once) {
    int destroyed = 0;
    std::thread::id destroyed_on;
    struct recorder : ref_counted {
        recorder(int* d, std::thread::id* on) : d(d), on(on) {}
        ~recorder() override {
            ++*d;
            *on = std::this_thread::get_id();
        }
        int* d;
        std::thread::id* on;
    };
    SP<recorder> object = make_sp<recorder>(&destroyed, &destroyed_on);
    // Moving the reference in leaves the main thread with none, so the worker's reset is the last
    // release. The lambda is mutable because reset changes its capture.
    std::thread worker([held = std::move(object)]() mutable { held.reset(); });
    // Read before join, after which the thread object no longer has the worker's id.
    const std::thread::id worker_id = worker.get_id();
    worker.join();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(destroyed_on, worker_id);
}

TEST(weak_ref, sees_the_object_until_it_is_destroyed) {
    int destroyed = 0;
    SP<tracked> object = make_sp<tracked>(&destroyed);
    weak_ref<tracked> weak(object);
    weak_ref<tracked> copy = weak;
    EXPECT_EQ(object->weak_proxy(), object->weak_proxy()) << "one proxy per object";
    {
        // The inner scope gives this reference back; otherwise the reset further down would not
        // destroy the object.
        SP<tracked> locked = weak.lock();
        EXPECT_EQ(locked.get(), object.get());
        EXPECT_EQ(object->ref_count(), 2);
    }
    EXPECT_FALSE(weak.expired());
    object.reset();
    EXPECT_EQ(destroyed, 1);
    EXPECT_TRUE(weak.expired());
    EXPECT_FALSE(weak.lock());
    EXPECT_FALSE(copy.lock());
    // The proxy outlives the object while holders remain; ASan reports a leak or a
    // use-after-free if its count is wrong.
    weak.reset();
    EXPECT_FALSE(copy.lock());
}

TEST(weak_ref, proxy_is_freed_with_the_object_when_no_holder_remains) {
    int destroyed = 0;
    SP<tracked> object = make_sp<tracked>(&destroyed);
    weak_ref_proxy* proxy = object->weak_proxy();
    EXPECT_EQ(proxy->object(), object.get());
    { weak_ref<tracked> temporary(object); }
    // The temporary holder came and went while the object lived, so the proxy has to be freed
    // here, and the raw pointer must not be used afterwards.
    object.reset();
    EXPECT_EQ(destroyed, 1);
}

TEST(weak_ref, empty_reference_locks_to_null) {
    weak_ref<tracked> none;
    EXPECT_TRUE(none.expired());
    EXPECT_FALSE(none.lock());
}

} // namespace
