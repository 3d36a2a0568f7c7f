// The update check: its schedule, its reply and its delivery against a loopback HTTPS server.
#include "corvane/self_update/fetch_update_info.h"

#include "core/json/json_reader.h"
#include "support/tls_test_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// In seconds, like the times passed to schedule_update_check.
constexpr std::int64_t hour = 3600, day = 86400;

TEST(schedule_update_check, follows_the_daily_grid_of_the_previous_due_time) {
    // The function is given the time, so a fixed value makes every row exact.
    const std::int64_t now = 1'800'000'000;
    struct row {
        std::int64_t next;
        bool due;
        std::int64_t moved; // the stored time afterwards
    };
    // A stored time up to one day ahead, or equal to now, is not due. A past one moves on by whole
    // days: 1 h late gives now + 23 h. At 14 h late a single day would leave only 10 h, so two are
    // added, giving now + 34 h. A stored 0 leaves the grid and restarts at now + day, since this
    // now lies 8 h past a whole number of days. A time 3 days ahead is not believed either: it is
    // due and is pulled back to now + day.
    const row rows[] = {
        {now + hour, false, now + hour},
        {now + day, false, now + day},
        {now, false, now},
        {now - hour, true, now - hour + day},
        {now - 14 * hour, true, now - 14 * hour + 2 * day},
        {now - 9 * day, true, now + day},
        {0, true, now + day},
        {now - 30 * day, true, now + day},
        {now + 3 * day, true, now + day},
    };
    for (const row& r : rows) {
        // The function moves the time in place, so it works on a copy of the constant row.
        std::int64_t next = r.next;
        EXPECT_EQ(schedule_update_check(now, next), r.due) << r.next - now;
        EXPECT_EQ(next, r.moved) << r.next - now;
    }
}

TEST(update_check_path_with_time, appends_the_time_in_seconds) {
    // The time is joined with "&", which fits a path that already has a query; a negative time
    // keeps its sign.
    EXPECT_EQ(update_check_path_with_time("/c?v=1", 1700000000), "/c?v=1&now=1700000000");
    EXPECT_EQ(update_check_path_with_time("/c?v=1", -5), "/c?v=1&now=-5");
}

// Bad test JSON is reported with its text but does not stop the test, because ASSERT macros cannot
// be used in a function that returns a value.
value parsed(const char* text) {
    json_parse_result r = parse_json(text);
    EXPECT_TRUE(r.ok()) << text;
    return r.document;
}

TEST(read_update_reply, most_specific_key_of_the_right_type_wins) {
    const char* complete = R"({"latest_version": 2080, "manifest_host": "m", "manifest_path": "/m",
        "update_host": "u", "update_path": "/u", "update_url": "https://x/"})";
    EXPECT_TRUE(update_info_is_valid(read_update_reply(parsed(complete))));

    // Keys are tried from _linux_x64 through _linux to the plain name. A value of the wrong type
    // is passed over: the number 7 leaves update_path at "/p", and the text "false" leaves show at
    // its default of true. The Windows key is ignored, 2080.7 loses its fraction, and update_url
    // has no platform variants, so it stays empty.
    const update_info variants = read_update_reply(parsed(R"({"latest_version": 2080.7,
        "manifest_host": "plain", "manifest_host_linux": "linux", "manifest_host_linux_x64": "x64",
        "update_host": "plain", "update_host_linux": "linux", "update_host_windows_x64": "other",
        "update_path": "/p", "update_path_linux_x64": 7,
        "show": "false", "manual_update": false, "manual_update_linux": true,
        "update_url_linux": "https://ignored/"})"));
    EXPECT_EQ(variants.latest_version, 2080);
    EXPECT_EQ(variants.manifest_host, "x64");
    EXPECT_EQ(variants.update_host, "linux");
    EXPECT_EQ(variants.update_path, "/p");
    EXPECT_TRUE(variants.show);
    EXPECT_TRUE(variants.manual_update);
    EXPECT_EQ(variants.update_url, "");

    EXPECT_FALSE(read_update_reply(parsed(R"({"show_linux": false})")).show);
    EXPECT_EQ(build_number("2079"), 2079);
    // Reading stops at the first character that is not a digit.
    EXPECT_EQ(build_number("2079beta"), 2079);
}

TEST(read_update_reply, a_reply_missing_any_address_or_version_is_invalid) {
    const char* keys[] = {"latest_version", "manifest_host", "manifest_path",
                          "update_host",    "update_path",   "update_url"};
    // Leaves out one key at a time and keeps the other five valid, so each key is shown to be
    // required by itself.
    for (const char* left_out : keys) {
        value reply = value::make_object();
        for (const char* key : keys) {
            // The version has to be a number to be read; the addresses just need some text.
            if (std::string(key) != left_out)
                reply.members()[key] = std::string(key) == "latest_version" ? value(2080) : value("x");
        }
        EXPECT_FALSE(update_info_is_valid(read_update_reply(reply))) << left_out;
    }
}

class update_check_server : public ::testing::Test {
protected:
    update_test::tls_test_server server;
    // Stays false, so check() runs to the end; the cancelled case below uses a flag of its own.
    std::atomic<bool> not_cancelled{false};

    result<update_info> check(const std::string& path) {
        // Blocks the test's thread until there is a result, so no queue is needed here.
        return blocking_check_for_update("127.0.0.1", path, server.port(), not_cancelled);
    }
};

TEST_F(update_check_server, turns_replies_into_records_or_errors) {
    server.route("/ok", {200, R"({"latest_version": 2080, "manifest_host": "m", "manifest_path": "/m",
        "update_host": "u", "update_path": "/u", "update_url": "https://x/"})"});
    // The body is readable JSON, so it is the status 500 that makes this an error.
    server.route("/gone", {500, R"({"latest_version": 1})"});
    server.route("/empty", {200, ""});
    // The stray word starts on the third line after two spaces, which is the position 3:3 expected
    // below.
    server.route("/bad", {200, "{\n  \"latest_version\": 2080,\n  oops\n}"});
    // Parses, but the version is 0 and most addresses are absent, so it fails the validity check
    // and not the parser.
    server.route("/malformed", {200, R"({"latest_version": 0, "manifest_host": "m"})"});

    const result<update_info> ok = check("/ok?version=2079&now=5");
    ASSERT_TRUE(ok.ok());
    EXPECT_EQ(ok.value().latest_version, 2080);
    // The query does not take part in matching the route, yet it has to reach the server
    // unchanged.
    EXPECT_EQ(server.requests().back(), "/ok?version=2079&now=5");

    struct row {
        const char* path;
        const char* message;
        // The function recorded as the origin of the error: fetch failures and an unusable record
        // come from different places.
        const char* function;
    };
    const row rows[] = {
        {"/gone", "Unable to fetch update url contents", "blocking_check_for_update"},
        {"/empty", "Unable to fetch update url contents", "blocking_check_for_update"},
        {"/missing", "Unable to fetch update url contents", "blocking_check_for_update"},
        {"/malformed", "Malformed update reference", "run"},
    };
    for (const row& r : rows) {
        const result<update_info> failed = check(r.path);
        ASSERT_FALSE(failed.ok()) << r.path;
        EXPECT_EQ(failed.error().message, r.message) << r.path;
        EXPECT_STREQ(failed.error().location.function, r.function) << r.path;
    }
    // Checked apart from the table because its message contains parser text; only the start and
    // the position are fixed.
    const result<update_info> bad = check("/bad");
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().message.rfind("Unable to parse notification. ", 0), 0u) << bad.error().message;
    EXPECT_NE(bad.error().message.find(" in <data>:3:3"), std::string::npos) << bad.error().message;

    // Cancelled before the call: the result is ok with an empty record, although "/ok" would give
    // version 2080. Callers have to look at the record, not just at ok().
    std::atomic<bool> cancelled{true};
    const result<update_info> dropped =
        blocking_check_for_update("127.0.0.1", "/ok", server.port(), cancelled);
    ASSERT_TRUE(dropped.ok());
    EXPECT_EQ(dropped.value().latest_version, 0);
}

TEST_F(update_check_server, delivers_no_sooner_than_200_ms_after_the_start) {
    // The version alone does not make a valid record, so this also shows that an error is held
    // back like any other reply.
    server.route("/ok", {200, R"({"latest_version": 2080})"});
    // Ticks move only through advance(), so the delay can be tested to the millisecond.
    manual_tick_clock clock;
    work_queue queue(clock);
    int delivered = 0;
    std::string message;
    fetch_update_info_operation::start("127.0.0.1", "/ok",
                                       [&](result<update_info> r) {
                                           ++delivered;
                                           message = r.ok() ? "" : r.error().message;
                                       },
                                       {&queue, server.port()});

    // The reply is in the queue, held back until its due tick, while the clock stands still.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // This wait uses real time, because the loopback request does not depend on the manual clock.
    while (queue.size() == 0 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(queue.size(), 1u);
    // Runs what is due at the current tick and returns how many entries that was.
    const auto run_due = [&] {
        std::vector<queue_entry> due;
        std::int64_t next = 0;
        queue.take_due(due, next);
        for (queue_entry& e : due)
            e.item->run();
        return due.size();
    };
    // At 199 ms the entry has to stay in the queue; one more millisecond reaches the limit of 200.
    clock.advance(199);
    EXPECT_EQ(run_due(), 0u);
    clock.advance(1);
    EXPECT_EQ(run_due(), 1u);
    EXPECT_EQ(delivered, 1);
    EXPECT_EQ(message, "Malformed update reference");
}

} // namespace
