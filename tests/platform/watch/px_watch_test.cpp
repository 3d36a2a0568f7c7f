// File watching on real inotify and the manual clock: coalesced directory reports, bursts, removed
// folders, stopping, links; and the failures a seam injects (full watch table, queue overflow).
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "core/concurrency/future.h"
#include "core/fs/default_file_system.h"
#include "core/fs/file.h"
#include "platform/px_watch.h"
#include "platform/support/platform_test_support.h"
#include "platform/watch/notify_ops.h"
#include "support/loop_pump.h"
#include "support/temp_dir.h"

namespace {

// Serves the loop until the file system's answers have come back (real threads).
using test_support::pump_until;

namespace fs = std::filesystem;
using report = std::pair<std::string, int>;
using reports = std::vector<report>;

// What the callback heard; stop_on_first stops the watch from inside the first call.
struct listener {
    reports heard;
    px_watch_t* stop_on_first = nullptr;
};

void on_change(const char* path, int kind, void* data) {
    auto* l = static_cast<listener*>(data);
    l->heard.emplace_back(path, kind);
    if (l->stop_on_first) {
        px_watch_t* watch = l->stop_on_first;
        l->stop_on_first = nullptr;
        px_watch_stop(watch);
    }
}

// Real inotify, except that watches fail once `watches_left` is used up, the next read can start
// with a queue overflow, and the events queued so far can be lost to one.
class injecting_ops : public watch_notify_ops {
public:
    int watches_left = INT_MAX;
    int add_error = ENOSPC;
    bool fail_open = false;
    bool overflow_next = false;
    bool lose_next = false;

    int open_descriptor() override {
        if (fail_open) {
            errno = EMFILE;
            return -1;
        }
        return watch_notify_ops::open_descriptor();
    }
    int add_watch(int fd, const char* path, uint32_t mask) override {
        if (watches_left == 0) {
            errno = add_error;
            return -1;
        }
        --watches_left;
        return watch_notify_ops::add_watch(fd, path, mask);
    }
    ssize_t read_events(int fd, void* buffer, size_t size) override {
        if (lose_next) {
            lose_next = false;
            watch_notify_ops::read_events(fd, buffer, size);
            overflow_next = true;
        }
        if (overflow_next) {
            overflow_next = false;
            inotify_event event{};
            event.wd = -1;
            event.mask = IN_Q_OVERFLOW;
            std::memcpy(buffer, &event, sizeof event);
            return sizeof event;
        }
        return watch_notify_ops::read_events(fd, buffer, size);
    }
};

// The watches the kernel holds on this process's inotify descriptors; -1 when there is none.
int kernel_watches() {
    int watches = -1;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (fs::read_symlink(entry.path(), error).string() != "anon_inode:inotify")
            continue;
        watches = std::max(watches, 0);
        std::ifstream info("/proc/self/fdinfo/" + entry.path().filename().string());
        for (std::string line; std::getline(info, line);)
            watches += line.rfind("inotify wd:", 0) == 0;
    }
    return watches;
}

class file_watching : public headless_platform {
protected:
    void TearDown() override {
        for (px_watch_t* watch : watches_)
            px_watch_stop(watch);
        watches_.clear();
        headless_platform::TearDown();
        watch_set_notify_ops(nullptr);
        watch_set_directory_cap(0);
        watch_set_walk_slice(0);
    }

    std::string root() const { return dir_ / "R"; }
    std::string at(const std::string& relative) const { return root() + "/" + relative; }

    px_watch_t* watch(const std::string& path, listener& l, bool recursive = true) {
        px_watch_t* w = px_watch_directory(path.c_str(), recursive, &files_, on_change, &l);
        if (w)
            watches_.push_back(w);
        return w;
    }
    // Stops a watch the test made, so that tear-down does not stop it again.
    void stop(px_watch_t* w) {
        std::erase(watches_, w);
        px_watch_stop(w);
    }

    // Lets the clock run, serving the loop on the way.
    void advance(int ms) {
        pump();
        clock.advance(ms);
        pump();
    }
    // Every request queued on the file system's one worker before this has been answered.
    void drain_file_system() {
        bool done = false;
        sched_assign_then(px_main_queue, files_.resolve_path(root()),
                          [&done](const std::string&) { done = true; });
        ASSERT_TRUE(pump_until([&] { return done; }));
    }

    static void make_dirs(const std::string& path) { fs::create_directories(path); }
    static void touch(const std::string& path) { test_support::write_file(path, "x"); }

    test_support::temp_dir dir_;
    default_file_system files_{px_main_queue, 1};
    // Installed by the tests that inject failures; outlives every watch.
    injecting_ops ops_;
    log_capture log_;

private:
    std::vector<px_watch_t*> watches_;
};

TEST_F(file_watching, changes_arrive_coalesced_per_parent_folder_after_100_ms) {
    make_dirs(at("src/deep"));
    make_dirs(at("quiet"));
    touch(at("src/deep/edited"));
    listener l;
    ASSERT_TRUE(watch(root(), l));
    touch(at("new.txt"));
    for (int i = 0; i < 10; ++i)
        touch(at("src/f" + std::to_string(i)));
    test_support::write_file(at("src/deep/edited"), "changed");
    chmod(at("quiet").c_str(), 0700); // a folder's own attributes say nothing about its entries
    advance(99);
    EXPECT_TRUE(l.heard.empty());
    advance(1);
    EXPECT_EQ(l.heard, (reports{{root(), 0}, {at("src"), 0}, {at("src/deep"), 0}}));
    advance(5000);
    EXPECT_EQ(l.heard.size(), 3u);
}

// Each change to a file reports the folder it sits in; a rename reports both folders.
TEST_F(file_watching, file_changes_report_their_folders) {
    struct change_case {
        const char* name;
        void (*change)(const std::string& r);
        std::vector<const char*> folders; // relative to R, "" for R itself
    };
    const change_case cases[] = {
        {"create", [](const std::string& r) { touch(r + "/a/new"); }, {"a"}},
        {"edit",
         [](const std::string& r) { test_support::write_file(r + "/a/readme.txt", "edited"); },
         {"a"}},
        {"attributes", [](const std::string& r) { chmod((r + "/a/readme.txt").c_str(), 0600); }, {"a"}},
        {"case rename",
         [](const std::string& r) { fs::rename(r + "/a/readme.txt", r + "/a/README.txt"); },
         {"a"}},
        {"move between folders",
         [](const std::string& r) { fs::rename(r + "/a/readme.txt", r + "/b/c/readme.txt"); },
         {"a", "b/c"}},
        {"delete", [](const std::string& r) { fs::remove(r + "/b/c/keep"); }, {"b/c"}},
        {"folder timestamps", [](const std::string& r) { fs::last_write_time(r + "/b", {}); }, {}},
    };
    for (const change_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string r = dir_ / c.name;
        make_dirs(r + "/a");
        make_dirs(r + "/b/c");
        touch(r + "/a/readme.txt");
        touch(r + "/b/c/keep");
        listener l;
        px_watch_t* w = watch(r, l);
        ASSERT_TRUE(w);
        c.change(r);
        advance(100);
        reports expected;
        for (const char* folder : c.folders)
            expected.emplace_back(*folder ? r + "/" + folder : r, 0);
        EXPECT_EQ(l.heard, expected);
        stop(w);
    }
}

TEST_F(file_watching, folders_made_moved_and_removed_report_their_parent_and_new_subtrees) {
    make_dirs(at("a"));
    make_dirs(dir_ / "outside/tree/sub");
    touch(dir_ / "outside/tree/sub/early");
    listener l;
    ASSERT_TRUE(watch(root(), l));
    // A tree moved in: its folders are reported (their entries predate the watch) and watched.
    fs::rename(dir_ / "outside/tree", at("a/tree"));
    advance(100);
    EXPECT_EQ(l.heard, (reports{{at("a"), 0}, {at("a/tree"), 0}, {at("a/tree/sub"), 0}}));
    l.heard.clear();
    touch(at("a/tree/sub/later"));
    advance(100);
    EXPECT_EQ(l.heard, (reports{{at("a/tree/sub"), 0}}));
    l.heard.clear();
    // Renamed inside the tree: the old name's watches go, the new name's come.
    fs::rename(at("a/tree"), at("a/renamed"));
    advance(100);
    EXPECT_EQ(l.heard, (reports{{at("a"), 0}, {at("a/renamed"), 0}, {at("a/renamed/sub"), 0}}));
    l.heard.clear();
    touch(at("a/renamed/sub/edit"));
    advance(100);
    EXPECT_EQ(l.heard, (reports{{at("a/renamed/sub"), 0}}));
    l.heard.clear();
    // Moved out: nothing inside it is reported any more.
    fs::rename(at("a/renamed"), dir_ / "gone");
    advance(100);
    touch(dir_ / "gone/sub/after");
    advance(1000);
    EXPECT_EQ(l.heard, (reports{{at("a"), 0}}));
    l.heard.clear();
    fs::remove_all(at("a"));
    advance(1000);
    EXPECT_EQ(l.heard, (reports{{root(), 0}}));
}

TEST_F(file_watching, a_folder_moved_out_takes_only_its_own_watches) {
    make_dirs(at("a/x"));
    make_dirs(at("a-b/x"));
    make_dirs(at("a.c"));
    listener l;
    ASSERT_TRUE(watch(root(), l));
    fs::rename(at("a"), dir_ / "gone");
    advance(100);
    l.heard.clear();
    touch(dir_ / "gone/x/f");
    touch(at("a-b/x/f"));
    touch(at("a.c/f"));
    advance(100);
    EXPECT_EQ(l.heard, (reports{{at("a-b/x"), 0}, {at("a.c"), 0}}));
}

TEST_F(file_watching, a_burst_of_more_than_100_events_asks_for_one_rescan_2500_ms_later) {
    make_dirs(root());
    for (int i = 0; i < 102; ++i)
        touch(at("f" + std::to_string(i)));
    const auto chmod_files = [&](int from, int count) {
        for (int i = from; i < from + count; ++i)
            chmod(at("f" + std::to_string(i)).c_str(), (i % 2) ? 0600 : 0640); // one event each
    };
    struct burst_case {
        const char* name;
        int first, gap_ms, second; // events, pause, events
        bool rescan;
    };
    const burst_case cases[] = {
        {"exactly 100 events", 100, 0, 0, false},
        {"101 events", 101, 0, 0, true},
        {"a pause of 500 ms keeps the burst", 60, 500, 41, true},
        {"a pause over 500 ms restarts the count", 60, 501, 41, false},
    };
    for (const burst_case& c : cases) {
        SCOPED_TRACE(c.name);
        listener l;
        px_watch_t* w = watch(root(), l);
        ASSERT_TRUE(w);
        chmod_files(0, c.first);
        pump();
        clock.advance(c.gap_ms);
        chmod_files(c.first, c.second);
        advance(2499);
        // A pause longer than the batch window flushes each half on its own.
        const reports changed = c.gap_ms ? reports{{root(), 0}, {root(), 0}} : reports{{root(), 0}};
        EXPECT_EQ(l.heard, changed);
        advance(1);
        reports expected = changed;
        if (c.rescan)
            expected.emplace_back(root(), 1);
        EXPECT_EQ(l.heard, expected);
        advance(10000);
        EXPECT_EQ(l.heard, expected);
        stop(w);
    }
}

TEST_F(file_watching, the_burst_rescan_waits_while_events_keep_coming_within_500_ms) {
    make_dirs(root());
    for (int i = 0; i < 101; ++i)
        touch(at("f" + std::to_string(i)));
    listener l;
    ASSERT_TRUE(watch(root(), l));
    for (int i = 0; i < 101; ++i)
        chmod(at("f" + std::to_string(i)).c_str(), 0600);
    advance(2400);
    chmod(at("f0").c_str(), 0640); // still busy when the rescan looks at 2500 ms
    advance(100);
    EXPECT_EQ(l.heard, (reports{{root(), 0}, {root(), 0}}));
    // It looks again 2500 ms later, when the last event is long past.
    advance(2499);
    EXPECT_EQ(l.heard, (reports{{root(), 0}, {root(), 0}}));
    advance(1);
    EXPECT_EQ(l.heard, (reports{{root(), 0}, {root(), 0}, {root(), 1}}));
}

TEST_F(file_watching, a_deleted_or_moved_away_watched_folder_goes_quiet) {
    for (const bool moved : {false, true}) {
        SCOPED_TRACE(moved ? "moved away" : "deleted");
        const std::string folder = dir_ / (moved ? "moved" : "deleted");
        make_dirs(folder + "/sub");
        listener l;
        ASSERT_TRUE(watch(folder, l));
        if (moved)
            fs::rename(folder, folder + "-elsewhere");
        else
            fs::remove_all(folder);
        // A new folder of the same name is not the watched one.
        make_dirs(folder + "/sub");
        // The removal closes the watch within the existence check's 500 ms.
        advance(500);
        touch(folder + "/sub/x");
        if (moved)
            touch(folder + "-elsewhere/sub/y");
        advance(3000);
        for (const report& r : l.heard)
            EXPECT_EQ(r.first, folder) << "only the removal batch itself may report";
    }
}

TEST_F(file_watching, stopping_inside_the_callback_ends_the_flush_and_later_timers) {
    make_dirs(at("a"));
    make_dirs(at("b"));
    for (int i = 0; i < 101; ++i)
        touch(at("f" + std::to_string(i)));
    listener l;
    px_watch_t* w = px_watch_directory(root().c_str(), true, &files_, on_change, &l);
    ASSERT_TRUE(w);
    l.stop_on_first = w;
    touch(at("a/x"));
    touch(at("b/x"));
    for (int i = 0; i < 101; ++i)
        chmod(at("f" + std::to_string(i)).c_str(), 0600);
    advance(100);
    EXPECT_EQ(l.heard, (reports{{root(), 0}}));
    touch(at("a/y"));
    advance(5000);
    EXPECT_EQ(l.heard.size(), 1u);
}

// A tree of more folders than one loop turn walks is watched in full over the next turns; a watch
// stopped half-way walks no further.
TEST_F(file_watching, a_large_tree_is_watched_over_several_loop_turns) {
    watch_set_walk_slice(3);
    constexpr int folders = 24;
    for (int i = 0; i < folders; ++i)
        make_dirs(at("d" + std::to_string(i / 6) + "/e" + std::to_string(i % 6)));
    listener stopped;
    px_watch_t* half_way = watch(root(), stopped);
    ASSERT_TRUE(half_way);
    stop(half_way);
    listener l;
    ASSERT_TRUE(watch(root(), l));
    pump();
    reports expected;
    for (int i = 0; i < folders; i += 5) {
        const std::string folder = at("d" + std::to_string(i / 6) + "/e" + std::to_string(i % 6));
        touch(folder + "/f");
        expected.emplace_back(folder, 0);
    }
    advance(100);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(l.heard, expected);
    EXPECT_TRUE(stopped.heard.empty());
}

// Two watches over one folder share its kernel watch; stopping gives back every watch and, with
// the last, the descriptor.
TEST_F(file_watching, stopping_gives_back_the_kernel_watches_and_the_descriptor) {
    make_dirs(at("a/b"));
    make_dirs(at("c"));
    ASSERT_EQ(kernel_watches(), -1);
    listener whole, part;
    px_watch_t* w = watch(root(), whole);
    ASSERT_TRUE(w);
    EXPECT_EQ(kernel_watches(), 4);
    px_watch_t* inner = watch(at("c"), part);
    ASSERT_TRUE(inner);
    EXPECT_EQ(kernel_watches(), 4);
    fs::remove_all(at("a"));
    pump();
    EXPECT_EQ(kernel_watches(), 2);
    stop(w);
    EXPECT_EQ(kernel_watches(), 1);
    touch(at("c/x"));
    advance(100);
    EXPECT_EQ(part.heard, (reports{{at("c"), 0}}));
    EXPECT_TRUE(whole.heard.empty()) << "its batch was pending when it stopped";
    stop(inner);
    EXPECT_EQ(kernel_watches(), -1);
}

// The platform shut down under an open watch with work pending: the watch is stopped later.
TEST_F(file_watching, a_watch_outlives_the_platform_shutting_down) {
    make_dirs(at("a"));
    listener l;
    px_watch_t* w = px_watch_directory(root().c_str(), true, &files_, on_change, &l);
    ASSERT_TRUE(w);
    touch(at("a/x"));
    pump();
    headless_platform::stop();
    EXPECT_EQ(kernel_watches(), -1);
    px_watch_stop(w);
    EXPECT_TRUE(l.heard.empty());
}

TEST_F(file_watching, a_missing_folder_cannot_be_watched_and_null_is_ignored) {
    listener l;
    EXPECT_EQ(watch(dir_ / "missing", l), nullptr);
    touch(dir_ / "file");
    EXPECT_EQ(watch(dir_ / "file", l), nullptr);
    px_watch_stop(nullptr);
    px_watch_advise_subdir(nullptr, "x", 0);
    EXPECT_FALSE(px_watch_is_polling(nullptr));
}

TEST_F(file_watching, a_flat_watch_reports_only_its_own_entries) {
    make_dirs(at("sub"));
    listener l;
    ASSERT_TRUE(watch(root(), l, false));
    touch(at("sub/x"));
    touch(at("top"));
    make_dirs(at("new"));
    touch(at("new/y"));
    advance(100);
    EXPECT_EQ(l.heard, (reports{{root(), 0}}));
}

// The full watch table and our own cap behave alike: one log line, a rescan of the root at once,
// polling of what is left unwatched, notification of what was watched.
TEST_F(file_watching, past_the_watch_limit_the_tree_is_rescanned_and_polled) {
    struct limit_case {
        const char* name;
        bool by_cap;
        int add_error;
        const char* log_start;
    };
    const limit_case cases[] = {
        {"no space", false, ENOSPC, "filesystem notifications: inotify watch limit reached"},
        {"too many files", false, EMFILE, "filesystem notifications: inotify watch limit reached"},
        {"our cap", true, 0, "filesystem notifications: watch limit of 2 directories reached"},
    };
    for (const limit_case& c : cases) {
        SCOPED_TRACE(c.name);
        ops_ = injecting_ops();
        watch_set_notify_ops(&ops_);
        if (c.by_cap) {
            watch_set_directory_cap(2);
        } else {
            ops_.watches_left = 2;
            ops_.add_error = c.add_error;
        }
        const std::string r = dir_ / c.name;
        make_dirs(r + "/a/b");
        log_capture lines;
        listener l;
        px_watch_t* w = watch(r, l);
        ASSERT_TRUE(w);
        EXPECT_TRUE(px_watch_is_polling(w));
        EXPECT_EQ(lines.lines(), std::vector<std::string>{std::string(c.log_start) +
                                                          (c.by_cap ? "" : " (fs.inotify.max_user_watches)") +
                                                          " listening to " + r + "; polling instead"});
        pump();
        EXPECT_EQ(l.heard, (reports{{r, 1}}));
        l.heard.clear();
        // The watched part is notified as before.
        touch(r + "/a/f");
        advance(100);
        EXPECT_EQ(l.heard, (reports{{r + "/a", 0}}));
        l.heard.clear();
        // A new folder cannot be watched either: its subtree is rescanned, without another line.
        make_dirs(r + "/three");
        advance(100);
        EXPECT_EQ(l.heard, (reports{{r + "/three", 1}, {r, 0}}));
        EXPECT_EQ(lines.lines().size(), 1u);
        l.heard.clear();
        // Every unwatched subtree at the polling interval.
        advance(9700);
        EXPECT_TRUE(l.heard.empty());
        advance(100);
        std::sort(l.heard.begin(), l.heard.end());
        EXPECT_EQ(l.heard, (reports{{r + "/a/b", 1}, {r + "/three", 1}}));
        stop(w);
        watch_set_notify_ops(nullptr);
        watch_set_directory_cap(0);
    }
}

TEST_F(file_watching, without_a_descriptor_the_root_is_polled) {
    ops_.fail_open = true;
    watch_set_notify_ops(&ops_);
    make_dirs(root());
    listener l;
    px_watch_t* w = watch(root(), l);
    ASSERT_TRUE(w);
    EXPECT_TRUE(px_watch_is_polling(w));
    pump();
    EXPECT_EQ(l.heard, (reports{{root(), 1}}));
    advance(10000);
    EXPECT_EQ(l.heard, (reports{{root(), 1}, {root(), 1}}));
    EXPECT_EQ(log_.count_starting_with("filesystem notifications: inotify watch limit reached"), 1);
}

TEST_F(file_watching, a_queue_overflow_asks_every_root_for_a_rescan) {
    watch_set_notify_ops(&ops_);
    make_dirs(at("a"));
    make_dirs(dir_ / "S");
    listener first, second;
    px_watch_t* w = watch(root(), first);
    ASSERT_TRUE(w);
    ASSERT_TRUE(watch(dir_ / "S", second));
    EXPECT_FALSE(px_watch_is_polling(w));
    ops_.overflow_next = true;
    pump();
    EXPECT_EQ(first.heard, (reports{{root(), 1}}));
    EXPECT_EQ(second.heard, (reports{{dir_ / "S", 1}}));
    // Notification goes on.
    touch(at("a/x"));
    advance(100);
    EXPECT_EQ(first.heard, (reports{{root(), 1}, {at("a"), 0}}));
}

// Events lost to an overflow may have made, renamed or removed folders: the watches follow the
// tree as it is now.
TEST_F(file_watching, after_lost_events_the_watches_follow_the_tree_again) {
    watch_set_notify_ops(&ops_);
    make_dirs(at("old/x"));
    make_dirs(at("gone"));
    make_dirs(at("kept/deep"));
    listener l;
    ASSERT_TRUE(watch(root(), l));
    make_dirs(at("new/sub"));
    fs::rename(at("old"), at("renamed"));
    fs::remove_all(at("gone"));
    make_dirs(at("gone"));
    ops_.lose_next = true;
    pump();
    EXPECT_EQ(l.heard, (reports{{root(), 1}}));
    l.heard.clear();
    for (const char* folder : {"new", "new/sub", "renamed", "renamed/x", "gone", "kept/deep"})
        touch(at(std::string(folder) + "/f"));
    advance(100);
    EXPECT_EQ(l.heard, (reports{{at("gone"), 0},
                                {at("kept/deep"), 0},
                                {at("new"), 0},
                                {at("new/sub"), 0},
                                {at("renamed"), 0},
                                {at("renamed/x"), 0}}));
}

TEST_F(file_watching, links_out_of_the_tree_are_never_followed_and_logged_once) {
    make_dirs(at("sub/x"));
    make_dirs(dir_ / "elsewhere");
    fs::create_directory_symlink(dir_ / "elsewhere", at("out"));
    fs::create_directory_symlink("..", at("up"));
    fs::create_directory_symlink(".", at("self"));
    listener l;
    px_watch_t* w = watch(root(), l);
    ASSERT_TRUE(w);
    for (int round = 0; round < 2; ++round) {
        px_watch_advise_subdir(w, at("out").c_str(), px_watch_flags_unknown);
        px_watch_advise_subdir(w, at("up").c_str(), file_flag_directory | file_flag_link);
        px_watch_advise_subdir(w, at("self").c_str(), file_flag_directory | file_flag_link);
        drain_file_system();
    }
    ASSERT_TRUE(pump_until([&] { return log_.count_starting_with("filesystem notifications:") >= 2; }));
    EXPECT_TRUE(log_.contains("filesystem notifications: not following " + at("out") + " to " +
                              (dir_ / "elsewhere") + " outside the watched tree"));
    EXPECT_TRUE(log_.contains("filesystem notifications: not following " + at("up") + " to " + dir_.path() +
                              " outside the watched tree"));
    EXPECT_EQ(log_.count_starting_with("filesystem notifications:"), 2);
    touch(dir_ / "elsewhere/x");
    touch(dir_ / "y");
    advance(100);
    EXPECT_TRUE(l.heard.empty());
}

TEST_F(file_watching, a_link_inside_a_watched_tree_adds_nothing_and_changes_come_by_the_real_path) {
    // Also while the walk has not reached the link's target yet.
    watch_set_walk_slice(1);
    for (const char* folder : {"a", "b", "c", "d", "sub/x"})
        make_dirs(at(folder));
    fs::create_directory_symlink(at("sub"), at("link"));
    listener l;
    px_watch_t* w = watch(root(), l);
    ASSERT_TRUE(w);
    px_watch_advise_subdir(w, at("link").c_str(), file_flag_directory | file_flag_link);
    px_watch_advise_subdir(w, at("sub").c_str(), file_flag_directory); // no link: nothing to do
    drain_file_system();
    touch(at("sub/x/y.txt"));
    advance(100);
    // The link's target is watched once, under its own name (not as link/x).
    EXPECT_EQ(l.heard, (reports{{at("sub/x"), 0}}));
    EXPECT_EQ(log_.count_starting_with("filesystem notifications:"), 0);
}

TEST_F(file_watching, a_flat_watch_follows_an_advised_link_under_the_links_name) {
    make_dirs(at("sub/x"));
    fs::create_directory_symlink("sub", at("link"));
    listener l;
    px_watch_t* w = watch(root(), l, false);
    ASSERT_TRUE(w);
    px_watch_advise_subdir(w, at("link").c_str(), px_watch_flags_unknown);
    // Twice: the second finds the target watched already.
    px_watch_advise_subdir(w, at("link").c_str(), file_flag_directory | file_flag_link);
    ASSERT_TRUE(pump_until([&] {
        touch(at("sub/x/y.txt"));
        advance(100);
        return !l.heard.empty();
    }));
    EXPECT_EQ(l.heard.back(), (report{at("link/x"), 0}));
    // After stopping, late answers start nothing and nothing is reported.
    px_watch_advise_subdir(w, at("link").c_str(), px_watch_flags_unknown);
    stop(w);
    drain_file_system();
    l.heard.clear();
    touch(at("sub/x/z.txt"));
    advance(100);
    EXPECT_TRUE(l.heard.empty());
}

} // namespace
