// The weak-receiver handle: copies made before and after the receiver clears it, and empty handles.
#include "core/memory/weak_receiver.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

struct receiver {
    receiver() : handle(this) {}
    ~receiver() { handle.clear(); }
    int calls = 0;
    weak_receiver<receiver> handle;
};

TEST(weak_receiver, posted_work_reaches_the_receiver_only_while_it_lives) {
    std::vector<std::function<void()>> posted;
    int reached = 0;
    {
        receiver r;
        const auto post = [&] {
            posted.push_back([h = r.handle, &reached] {
                if (receiver* target = h.get()) {
                    ++target->calls;
                    ++reached;
                }
            });
        };
        post();
        posted.back()();
        EXPECT_EQ(r.calls, 1);
        post();
    }
    // The receiver is gone: the copy taken before it went answers null and the work does nothing.
    posted.back()();
    EXPECT_EQ(reached, 1);

    const weak_receiver<receiver> empty;
    EXPECT_EQ(empty.get(), nullptr);
    EXPECT_FALSE(empty);
}

} // namespace
