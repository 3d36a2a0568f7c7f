// The update check's schedule, request and reply.
#include "corvane/self_update/fetch_update_info.h"

#include "core/concurrency/clock.h"
#include "core/concurrency/thread.h"
#include "core/json/json_reader.h"
#include "core/system/string_http_handler.h"

#include <algorithm>
#include <memory>
#include <thread>

namespace {

// Works out whether a daily check is due and carries out a single check on a detached thread. run
// times blocking_check_for_update, which makes the request, parses the reply and validates the
// record, then posts the outcome to the delivery's queue with whatever delay is still needed. The
// posted item owns the operation, so it is freed on the queue and not by the worker. Starter and
// worker share the atomic cancel flag.
constexpr std::int64_t day = 86400;
// A reply is a small JSON object; anything larger is not one.
constexpr std::size_t reply_limit = 16u << 20;
constexpr std::int64_t delivery_floor_ms = 200;

} // namespace

bool schedule_update_check(std::int64_t now, std::int64_t& next) {
    // Both ends count as not due: a check stored for exactly now waits until the clock has passed
    // it.
    if (now <= next && next <= now + day)
        return false;
    if (next > now + day)
        next = now;
    // Days overdue, rounded to the nearest. With next 0 and now 207360 (2.4 days), k is 250560 /
    // 86400 = 2 and the check moves to 259200, which is 51840 seconds ahead.
    const std::int64_t k = (now + day / 2 - next) / day;
    std::int64_t moved = next + day * (1 + std::min<std::int64_t>(k, 9));
    // The cap of 9 moves the time by ten days at most. After a longer gap, or with a stored 0,
    // that still lies in the past, so the grid restarts a day from now.
    if (moved <= now)
        moved = now + day;
    next = moved;
    return true;
}

std::string update_check_path_with_time(const std::string& path, std::int64_t now) {
    // Starts with "&", so the path must already have a query: "/check?v=1" at 1000 becomes
    // "/check?v=1&now=1000".
    return path + "&now=" + std::to_string(now);
}

std::string update_check_path_with_time(const std::string& path) {
    return update_check_path_with_time(path, wall_clock_ns() / 1000000000);
}

result<update_info> blocking_check_for_update(const std::string& host, const std::string& path,
                                              std::uint16_t port, const std::atomic<bool>& cancelled) {
    http_request_info request;
    request.scheme = 1;
    request.host = host;
    request.path = path;
    request.user_agent = "velvane-version-check/3.0";
    // A cached reply could predate the newest build.
    request.allow_cache = false;
    request.port = port;
    std::string body;
    string_http_connection_handler handler(body, reply_limit);
    http_request(request, handler);
    if (body.empty())
        return error("blocking_check_for_update", __FILE__, __LINE__, "Unable to fetch update url contents");

    const json_parse_result parsed = parse_json(body);
    if (!parsed) {
        const json_parse_error& e = *parsed.error;
        return error("blocking_check_for_update", __FILE__, __LINE__,
                     std::string("Unable to parse notification. ") + (e.message ? e.message : "") +
                         " in <data>:" + std::to_string(e.line + 1) + ":" + std::to_string(e.column + 1),
                     error_kind::malformed);
    }
    // Tested only after fetching and parsing, so a cancelled check that failed in either still
    // returns that error.
    if (cancelled.load(std::memory_order_acquire))
        return update_info{};
    update_info info = read_update_reply(parsed.document);
    if (!update_info_is_valid(info))
        return error("run", __FILE__, __LINE__, "Malformed update reference", error_kind::malformed);
    return info;
}

fetch_update_info_operation::fetch_update_info_operation(std::string host, std::string path, completion done,
                                                         update_delivery delivery)
    : host_(std::move(host)), path_(std::move(path)), done_(std::move(done)), delivery_(delivery) {}

fetch_update_info_operation* fetch_update_info_operation::start(std::string host, std::string path,
                                                                completion done, update_delivery delivery) {
    auto* operation =
        new fetch_update_info_operation(std::move(host), std::move(path), std::move(done), delivery);
    std::thread([operation] { operation->run(); }).detach();
    return operation;
}

void fetch_update_info_operation::run() {
    tick_clock& clock = delivery_.main_queue->clock();
    const std::int64_t start = clock.now_ms();
    set_thread_name("fetch_update_info");
    auto outcome = std::make_shared<result<update_info>>(
        blocking_check_for_update(host_, path_, delivery_.port, cancelled_));
    const std::int64_t elapsed = clock.now_ms() - start;
    // A reply after 50 ms waits another 150; one after 300 ms gives -100, which is raised to 0.
    const std::int64_t delay = std::max<std::int64_t>(delivery_floor_ms - elapsed, 0);
    // The posted item owns the operation: it goes right after its completion ran, or with the
    // item when the queue is cleared first.
    work_queue* queue = delivery_.main_queue;
    // As the worker's last act it gives up the operation, which the queue may free at once.
    queue->post([self = std::unique_ptr<fetch_update_info_operation>(this),
                 outcome] { self->done_(std::move(*outcome)); },
                static_cast<std::int32_t>(delay));
}
