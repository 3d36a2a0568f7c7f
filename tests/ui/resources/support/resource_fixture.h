// A temporary package tree, a file system delivering on a queue the test drains, and a listener
// that records resource-path batches.
#pragma once

#include "core/concurrency/clock.h"
#include "core/fs/async_file_system.h"
#include "core/fs/default_file_system.h"
#include "core/text/substring.h"
#include "platform/px_platform.h"
#include "support/loop_pump.h"
#include "support/temp_dir.h"
#include "ui/resources/loader/resource_change_listener.h"
#include "ui/resources/loader/resource_loader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace resources_test {

// "Default" first, "User" last, the rest without regard to case: the package order.
name_order package_order(substring source_path);

// Records "begin", "end", "modified <path>", "added <path>", "removed <path>".
class recording_listener final : public resource_change_listener {
public:
    explicit recording_listener(std::vector<std::string>* calls) : calls_(calls) {}
    void begin_changes() override { calls_->push_back("begin"); }
    void end_changes() override { calls_->push_back("end"); }
    void file_modified(substring path) override { calls_->push_back("modified " + path.to_string()); }
    void file_added(substring path) override { calls_->push_back("added " + path.to_string()); }
    void file_removed(substring path) override { calls_->push_back("removed " + path.to_string()); }

private:
    std::vector<std::string>* calls_;
};

// Splits recorded calls into batches ("begin" ... "end") and drops empty ones, sorted, so that the
// batches of directories listed in parallel compare without regard to their order.
std::vector<std::vector<std::string>> batches(const std::vector<std::string>& calls);

// Keeps the bytes of the main-thread phase, or "<none>".
class capture_read final : public read_file_callback {
public:
    explicit capture_read(std::string* result) : result_(result) {}
    void file_read(substring, const char*, uint64_t) override {}
    void main_file_read(substring, const char* data, uint64_t size) override {
        *result_ = data ? std::string(data, size) : "<none>";
    }

private:
    std::string* result_;
};

class scanned_flag final : public resources_scanned_callback {
public:
    explicit scanned_flag(bool* done) : done_(done) {}
    void resources_scanned(resource_loader&) override { *done_ = true; }

private:
    bool* done_;
};

// The headless platform on a manual clock for as long as it lives: the loop delivers the file
// system's answers and the watch's reports, and the watch's timers wait for the test's clock.
class headless_session {
public:
    explicit headless_session(manual_tick_clock& clock);
    ~headless_session();
    headless_session(const headless_session&) = delete;
    headless_session& operator=(const headless_session&) = delete;
};

using test_support::pump_until;

// Whether the directory watch runs here (it needs inotify).
bool directory_watch_available(const std::string& directory);

class resource_fixture : public ::testing::Test {
protected:
    resource_fixture();
    ~resource_fixture() override;

    // Mounts the specs on the fixture's loader, or on another one, and drains the queue until every
    // new volume has loaded.
    void mount(const std::vector<volume_spec>& specs);
    void mount(const std::vector<volume_spec>& specs, resource_loader& on);
    // Rescans every mount and waits until the catalogues are idle again.
    void rescan_all();
    void pump_until_idle();
    std::vector<std::string> take_calls();
    std::string read(substring path, uint64_t limit = 1 << 20);
    std::vector<std::string> find_resources(substring pattern);
    std::vector<std::string> find_resource(substring name, bool keep_user_variants = false);

    test_support::temp_dir dir;
    manual_tick_clock clock{100000};
    headless_session session{clock};
    default_file_system files{px_main_queue, 2};
    resource_loader loader{files, package_order, ".velvane-package"};
    std::vector<std::string> calls;
};

} // namespace resources_test
