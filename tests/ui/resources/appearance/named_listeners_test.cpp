/*
 * Checks that listeners registered under a name run in the order they were added, get the value
 * passed to the notification, and are not called for another name or an unknown one.
 */
#include "ui/resources/appearance/named_listeners.h"

#include "core/json/json_value.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(named_listeners, run_in_order_and_one_added_meanwhile_waits_for_the_next_notification) {
    std::vector<std::string> calls;
    // This listener registers another one under the same name while the notification is running,
    // which must neither disturb the second listener nor call the new one yet.
    add_named_listener("named_listeners_test.a", [&](const value&) {
        calls.push_back("first");
        add_named_listener("named_listeners_test.a", [&](const value&) { calls.push_back("late"); });
    });
    add_named_listener("named_listeners_test.a",
                       [&](const value& v) { calls.push_back(v.is_null() ? "second null" : "second"); });
    add_named_listener("named_listeners_test.b", [&](const value&) { calls.push_back("other name"); });

    notify_named_listeners("named_listeners_test.a", value());
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second null"}));
    calls.clear();
    notify_named_listeners("named_listeners_test.a", value());
    // The first listener has by now added a second "late" one, yet "late" appears once: only the
    // one from the previous round was there when this round began.
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second null", "late"}));
    calls.clear();
    notify_named_listeners("named_listeners_test.unknown", value());
    EXPECT_TRUE(calls.empty());
}

} // namespace
