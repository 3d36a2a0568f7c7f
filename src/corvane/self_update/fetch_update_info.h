// The update check: when the next automatic check is due, and one HTTPS request whose JSON reply
// becomes an update_info on a thread of its own.
#pragma once

#include "core/base/result.h"
#include "corvane/self_update/update_delivery.h"
#include "corvane/self_update/update_info.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

// Decides whether an automatic check is due at now (seconds since 1970) given the stored time of
// the next one, and when due moves next onto the daily grid anchored at its previous value, at
// least a day ahead of now. A stored time more than a day ahead (a clock set back) restarts the
// grid at now.
bool schedule_update_check(std::int64_t now, std::int64_t& next);

// The path followed by "&now=" and the time in decimal seconds since 1970.
std::string update_check_path_with_time(const std::string& path, std::int64_t now);
std::string update_check_path_with_time(const std::string& path);

// The request and the reading of its reply. A cancelled check still reads the reply but gives an
// empty record, which shows nothing.
result<update_info> blocking_check_for_update(const std::string& host, const std::string& path,
                                              std::uint16_t port, const std::atomic<bool>& cancelled);

// One check on a detached thread. The completion runs on the delivery's queue no sooner than
// 200 ms after the start, and the operation frees itself right after it; until then the starter
// may cancel it.
class fetch_update_info_operation {
public:
    using completion = std::function<void(result<update_info>)>;

    static fetch_update_info_operation* start(std::string host, std::string path, completion done,
                                              update_delivery delivery);
    void cancel() { cancelled_.store(true, std::memory_order_release); }

private:
    fetch_update_info_operation(std::string host, std::string path, completion done,
                                update_delivery delivery);
    void run();

    std::atomic<bool> cancelled_{false};
    std::string host_;
    std::string path_;
    completion done_;
    update_delivery delivery_;
};
