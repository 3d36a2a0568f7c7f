// Sources, listeners and observers: notices in subscription order, both sides told of every
// subscription, and nothing left behind when either side goes first.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/controls/tree/observable.h"

namespace {

class counting_source : public observable<bool> {
public:
    int subscribed = 0;
    int unsubscribed = 0;
    void on_subscribed(stream_listener&) override { ++subscribed; }
    void on_unsubscribed(stream_listener&) override { ++unsubscribed; }
};

} // namespace

TEST(observable, notifies_observers_in_subscription_order) {
    observable<uint64_t> source(7);
    std::vector<std::string> log;
    observer first([&] { log.push_back("first " + std::to_string(source.get())); });
    observer second([&] { log.push_back("second " + std::to_string(source.get())); });
    observer silent;
    subscribe(source, second);
    subscribe(source, first);
    subscribe(source, silent);
    source.current = 9;
    notify(source);
    EXPECT_EQ(log, (std::vector<std::string>{"second 9", "first 9"}));
}

TEST(observable, a_destroyed_observer_leaves_no_listener_behind) {
    counting_source a, b;
    std::vector<std::string> log;
    observer stays([&] { log.push_back("stays"); });
    subscribe(a, stays);
    {
        observer goes([&] { log.push_back("goes"); });
        subscribe(a, goes);
        subscribe(b, goes);
        EXPECT_EQ(goes.sources().size(), 2u);
    }
    EXPECT_EQ(a.unsubscribed, 1);
    EXPECT_EQ(b.unsubscribed, 1);
    notify(a);
    notify(b);
    EXPECT_EQ(log, (std::vector<std::string>{"stays"}));
}

TEST(observable, a_destroyed_source_leaves_no_source_behind) {
    observer o([] {});
    auto source = std::make_unique<counting_source>();
    counting_source other;
    subscribe(*source, o);
    subscribe(other, o);
    EXPECT_EQ(source->subscribed, 1);
    source.reset();
    ASSERT_EQ(o.sources().size(), 1u);
    EXPECT_EQ(o.sources()[0], &other);
}

// A listener may unsubscribe itself, or a later one, while it is being told; the walk goes on with
// the listeners that are left, and one subscribed meanwhile waits for the next notice.
TEST(observable, listeners_may_change_the_list_while_told) {
    observable<bool> source;
    std::vector<std::string> log;
    std::unique_ptr<observer> late;
    observer third([&] { log.push_back("third"); });
    observer second([&] { log.push_back("second"); });
    observer first([&] {
        log.push_back("first");
        unsubscribe(source, first);
        unsubscribe(source, second);
        late = std::make_unique<observer>([&] { log.push_back("late"); });
        subscribe(source, *late);
    });
    subscribe(source, first);
    subscribe(source, second);
    subscribe(source, third);
    notify(source);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "third"}));
    log.clear();
    notify(source);
    EXPECT_EQ(log, (std::vector<std::string>{"third", "late"}));
}
