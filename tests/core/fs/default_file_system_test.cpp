// The asynchronous file system: futures fulfilled on the worker with continuations on the main
// queue, callback requests delivered twice, streaming, scans and resolution.
#include "core/base/log.h"
#include "core/fs/default_file_system.h"

#include "core/support/fifo_watchdog.h"
#include "core/support/io_test_support.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using test_support::temp_dir;
using test_support::write_file;

// Runs the file system against a real temporary directory and checks what a caller sees, on which
// thread and in which order. A test queues work on a default_file_system, whose io_worker threads
// carry it out, and then runs main_queue on its own thread until the recorded calls reach the
// expected state. The recording callbacks hold references to logs, vectors and flags owned by the
// test, so those must live as long as a callback can still touch them. Where requests have to stay
// queued for a while, worker_gate blocks the workers first.
constexpr uint64_t no_limit = UINT64_MAX;

// Keeps every worker of a file system busy until opened.
struct worker_gate {
    // Posted once by a gate request when a worker has picked it up, so close() can tell a busy
    // worker from a request that is still queued.
    semaphore entered{0};
    // One post releases one blocked worker. Tests may post it directly to free the workers one at
    // a time.
    semaphore opened{0};
    int workers = 0;

    // Holds a reference to the gate and waits on its semaphore from the worker, so the gate has to
    // outlive the run of its requests.
    class gate_request : public io_request {
    public:
        explicit gate_request(worker_gate& gate) : gate_(gate) {}
        void run(io_worker_context&) override {
            gate_.entered.post();
            EXPECT_TRUE(acquired_in_time(gate_.opened));
        }

    private:
        worker_gate& gate_;
    };

    // Blocks count workers and returns once they are all inside a gate request. A blocked worker
    // cannot take a second request, so with count equal to the number of workers each one holds
    // exactly one. With a smaller count some workers stay free; with a larger one the last waits
    // on entered cannot succeed. A failed assertion here leaves only this function, not the
    // calling test.
    void close(io_scheduler& scheduler, int count) {
        workers = count;
        for (int i = 0; i < count; ++i)
            scheduler.enqueue(SP<io_request>(new gate_request(*this)), 0);
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(acquired_in_time(entered)) << "worker " << i;
    }
    // Posts once per request queued by close(), so that no worker stays blocked.
    void open() {
        for (int i = 0; i < workers; ++i)
            opened.post();
    }
};

struct file_system_test : ::testing::Test {
    // The callbacks record the name of the thread they run on. Naming the test's thread here is
    // what makes "test_main" in the expected calls mean the thread that runs the main queue.
    file_system_test() { pthread_setname_np(pthread_self(), "test_main"); }

    // Declared before main, which is built on it. A test's local file system ends before these
    // members do, so the queue is still there while the workers shut down.
    work_queue main_queue;
    test_main_runner main{main_queue};
    temp_dir dir;
};

// Calls recorded by the callbacks, in order, from both threads.
struct call_log {
    mutex lock;
    std::vector<std::string> calls;
    void add(std::string call) {
        mutex_lock hold(lock);
        calls.push_back(std::move(call));
    }
    // Hands over the calls and leaves the log empty, so one log can serve several operations in a
    // row and count() starts again from zero.
    std::vector<std::string> taken() {
        mutex_lock hold(lock);
        return std::exchange(calls, {});
    }
    // Takes the lock because the waiting test polls it while a worker may be adding a call.
    size_t count() {
        mutex_lock hold(lock);
        return calls.size();
    }
};

// Keeps a failed read (null data) apart from an empty file (data of size 0). The size is passed on
// explicitly, so the text does not depend on a terminating null.
std::string describe_data(const char* data, uint64_t size) {
    return data ? "\"" + std::string(data, size) + "\"" : "null";
}

class recording_read : public read_file_callback {
public:
    explicit recording_read(call_log& log) : log_(log) {}
    // Destruction is logged like a call, which lets a test check its thread and its place after
    // both deliveries. The log must therefore still exist when the callback goes.
    ~recording_read() override { log_.add("destroyed on " + current_thread_name()); }
    void file_read(substring path, const char* data, uint64_t size) override {
        log_.add("read on " + current_thread_name() + " " + path.to_string() + " " +
                 describe_data(data, size));
    }
    void main_file_read(substring path, const char* data, uint64_t size) override {
        log_.add("main on " + current_thread_name() + " " + path.to_string() + " " +
                 describe_data(data, size));
    }

private:
    call_log& log_;
};

TEST_F(file_system_test, callback_read_delivers_on_the_worker_then_on_the_main_queue) {
    write_file(dir / "text", "hello");
    write_file(dir / "empty", "");
    write_file(dir / "large", std::string(100, 'x'));
    struct case_ {
        std::string path;
        const char* data;
    };
    const case_ cases[] = {
        {dir / "text", "\"hello\""},
        {dir / "empty", "\"\""}, // not null: empty, not failed
        {dir / "missing", "null"},
        {dir / "large", "null"}, // over the limit
    };
    default_file_system files(main_queue, 2);
    for (const case_& c : cases) {
        call_log log;
        // The limit of 50 bytes lets the 5 bytes of "text" through and refuses the 100 of "large".
        files.read_file(c.path, std::make_unique<recording_read>(log), 50, 0);
        // Three entries are the worker's call, the main queue's call and the destruction. Waiting
        // for the third also means that nothing refers to this round's log when it goes out of
        // scope.
        ASSERT_TRUE(main.run_until([&] { return log.count() == 3; }));
        EXPECT_EQ(log.taken(), (std::vector<std::string>{"read on io_worker " + c.path + " " + c.data,
                                                         "main on test_main " + c.path + " " + c.data,
                                                         "destroyed on test_main"}))
            << c.path;
    }
}

// Records the failure each phase sees.
class failure_read : public read_file_callback {
public:
    explicit failure_read(call_log& log) : log_(log) {}
    void file_read(substring, const char*, uint64_t) override { log_.add(name(failure())); }
    void main_file_read(substring, const char*, uint64_t) override { log_.add(name(failure())); }

    // The switch has no default, so a compiler that warns about unhandled enumerators can point
    // here when a failure is added. The "?" after it is for a value outside the enumeration.
    static std::string name(read_failure failure) {
        switch (failure) {
        case read_failure::none:
            return "none";
        case read_failure::not_found:
            return "not found";
        case read_failure::not_a_regular_file:
            return "not a regular file";
        case read_failure::too_large:
            return "too large";
        case read_failure::failed:
            return "failed";
        }
        return "?";
    }

private:
    call_log& log_;
};

// Both phases learn why a read gave nothing; a FIFO is refused at once, not read when a writer
// comes.
TEST_F(file_system_test, callback_reads_say_why_they_gave_nothing) {
    write_file(dir / "text", "hello");
    write_file(dir / "large", std::string(100, 'x'));
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(mkdir((dir / "folder").c_str(), 0700), 0);
    const struct {
        std::string path;
        const char* failure;
    } cases[] = {
        {dir / "text", "none"},       {dir / "missing", "not found"},
        {fifo, "not a regular file"}, {dir / "folder", "not a regular file"},
        {dir / "large", "too large"},
    };
    default_file_system files(main_queue, 2);
    for (const auto& c : cases) {
        // Created before the read and destroyed after the wait, so it is in place for the whole
        // time a read of the FIFO could hang.
        fifo_watchdog watchdog(c.path);
        call_log log;
        files.read_file(c.path, std::make_unique<failure_read>(log), 50, 0);
        // Two entries are enough here: failure_read logs nothing on destruction, so a callback
        // that goes a little later does not touch the log.
        ASSERT_TRUE(main.run_until([&] { return log.count() == 2; }));
        EXPECT_EQ(log.taken(), (std::vector<std::string>{c.failure, c.failure})) << c.path;
    }
}

TEST_F(file_system_test, callbacks_are_always_destroyed_on_the_main_queue_thread) {
    // Whether the worker or the main queue drops the request last is a race; either way the
    // callback goes on the main queue's thread.
    write_file(dir / "f", "x");
    default_file_system files(main_queue, 2);
    call_log log;
    // Repeated many times because a single read would show only one outcome of the race. Each read
    // logs three entries, so the wait below is for 600.
    constexpr size_t reads = 200;
    for (size_t i = 0; i < reads; ++i)
        files.read_file(dir / "f", std::make_unique<recording_read>(log), no_limit, 0);
    ASSERT_TRUE(main.run_until([&] { return log.count() == 3 * reads; }));
    size_t destroyed_here = 0;
    for (const std::string& call : log.taken())
        destroyed_here += call == "destroyed on test_main";
    EXPECT_EQ(destroyed_here, reads);
}

TEST_F(file_system_test, read_future_is_fulfilled_on_the_worker_and_continues_on_the_main_queue) {
    write_file(dir / "a", "contents");
    default_file_system files(main_queue, 1);
    worker_gate gate;
    // With the only worker held, neither read can finish before its continuation is attached, so
    // the check that contents is not ready does not depend on timing.
    gate.close(files.scheduler(), 1);

    // One continuation per future: a plain one shows where the value is set.
    future<optional<std::string>> watched = files.read_file(dir / "a", no_limit);
    std::string fulfilled_on;
    // A plain continuation runs where the value is set, so it records the worker's name. The test
    // relies on the single worker finishing this read before the second one, whose continuation is
    // the item that the main queue runs below.
    watched.attach_continuation([&] { fulfilled_on = current_thread_name(); });
    future<optional<std::string>> contents = files.read_file(dir / "a", no_limit);
    std::vector<std::string> continued;
    auto record = [&](optional<std::string>& value) {
        continued.push_back(current_thread_name() + " " + (value ? *value : "none"));
    };
    // Unlike the plain continuation, this one is passed through main_queue: record runs only when
    // the test runs the queue, so continued needs no lock.
    sched_assign_then(main_queue, contents, record);
    EXPECT_FALSE(contents.is_ready());
    gate.open();
    ASSERT_TRUE(main.run_items(1));
    EXPECT_EQ(fulfilled_on, "io_worker");
    EXPECT_EQ(continued, (std::vector<std::string>{"test_main contents"}));

    // Attached when the value is already there: posted at once, still run by the main queue.
    ASSERT_TRUE(contents.is_ready());
    future<optional<std::string>> copy = contents;
    // Both handles are emptied before the queue runs, so the posted item itself has to keep the
    // value alive for record.
    contents = future<optional<std::string>>();
    sched_assign_then(main_queue, copy, record);
    copy = future<optional<std::string>>();
    // Still one entry: a value that is already there must not make the continuation run inside
    // sched_assign_then.
    EXPECT_EQ(continued.size(), 1u);
    ASSERT_TRUE(main.run_items(1));
    EXPECT_EQ(continued.back(), "test_main contents");
}

TEST_F(file_system_test, future_values_of_every_operation) {
    write_file(dir / "file", "12345");
    ASSERT_EQ(mkdir((dir / "sub").c_str(), 0755), 0);
    ASSERT_EQ(symlink("file", (dir / "link").c_str()), 0);
    ASSERT_EQ(symlink("sub", (dir / "dirlink").c_str()), 0);
    default_file_system files(main_queue, 2);

    // The continuation may still fire after a wait that timed out: it owns its semaphore.
    auto wait_for = [](const auto& value) {
        auto ready = std::make_shared<semaphore>(0);
        value.attach_continuation([ready] { ready->post(); });
        return acquired_in_time(*ready);
    };
    auto read = files.read_file(dir / "file", no_limit);
    auto read_missing = files.read_file(dir / "missing", no_limit);
    // The file has 5 bytes and the limit is 4, so the result is an empty optional and not the
    // first 4 bytes.
    auto read_too_large = files.read_file(dir / "file", 4);
    auto stat_dir = files.stat_file(dir / "sub");
    auto stat_missing = files.stat_file(dir / "missing");
    auto stat_dirlink = files.stat_symlink(dir / "dirlink");
    auto resolved = files.resolve_path(dir / "link");
    // Two loops, because the read and stat futures have different types and a braced list of
    // pointers needs a single one.
    for (auto* f : {&read, &read_missing, &read_too_large})
        ASSERT_TRUE(wait_for(*f));
    for (auto* f : {&stat_dir, &stat_missing, &stat_dirlink})
        ASSERT_TRUE(wait_for(*f));
    ASSERT_TRUE(wait_for(resolved));

    ASSERT_TRUE(read.value());
    EXPECT_EQ(*read.value(), "12345");
    EXPECT_FALSE(read_missing.value());
    EXPECT_FALSE(read_too_large.value());
    ASSERT_TRUE(stat_dir.value());
    struct stat system_view;
    ASSERT_EQ(stat((dir / "sub").c_str(), &system_view), 0);
    EXPECT_EQ(stat_dir.value()->flags & file_flag_directory, file_flag_directory);
    // A stat through a future carries no path, whereas the callback form gives one that views the
    // request's copy.
    EXPECT_TRUE(stat_dir.value()->path.empty());
    EXPECT_EQ(stat_dir.value()->size, system_view.st_size);
    EXPECT_FALSE(stat_missing.value());
    ASSERT_TRUE(stat_dirlink.value());
    // A link to a directory reports both flags: that it is a link, and the kind of what it points
    // to.
    EXPECT_EQ(stat_dirlink.value()->flags & (file_flag_directory | file_flag_link),
              file_flag_directory | file_flag_link);
    EXPECT_EQ(resolved.value(), dir / "file");
}

// One delivery of a stream. The offset counts from the start of the file, not of the requested
// range, and total is the size of the whole file: bytes 3 and 4 of "ten" are {"34", 3, 10} even
// when only 5 bytes were asked for.
struct chunk {
    std::string data;
    uint64_t offset;
    int64_t total;
    bool operator==(const chunk&) const = default;
};

// Lets GoogleTest print chunks readably when a comparison fails.
std::ostream& operator<<(std::ostream& out, const chunk& c) {
    return out << "{\"" << c.data << "\" at " << c.offset << " of " << c.total << "}";
}

// Keeps the chunks of the two phases apart. The vectors and the flag have no lock: the test reads
// them only after the destructor has set destroyed, which happens on its own thread once the
// deliveries are over. Null data is stored as an empty string, so a missing file and an empty one
// look the same here.
class recording_stream : public stream_file_callback {
public:
    recording_stream(std::vector<chunk>& worker, std::vector<chunk>& main, bool& destroyed)
        : worker_(worker), main_(main), destroyed_(destroyed) {}
    ~recording_stream() override { destroyed_ = true; }
    void chunk_read(substring, const char* data, uint64_t size, uint64_t offset, int64_t total) override {
        worker_.push_back({data ? std::string(data, size) : "", offset, total});
    }
    void main_chunk_read(substring, const char* data, uint64_t size, uint64_t offset,
                         int64_t total) override {
        main_.push_back({data ? std::string(data, size) : "", offset, total});
    }

private:
    std::vector<chunk>& worker_;
    std::vector<chunk>& main_;
    bool& destroyed_;
};

TEST_F(file_system_test, stream_delivers_the_requested_range_in_chunks) {
    write_file(dir / "ten", "0123456789");
    write_file(dir / "empty", "");
    struct case_ {
        const char* name;
        uint64_t offset, length, chunk_size;
        std::vector<chunk> chunks;
    };
    // A length of 0 means up to the end of the file, and a longer one is cut there: offset 8 with
    // length 100 gives just "89". Offset 3, length 5 and chunk size 2 cover bytes 3 to 7 as "34",
    // "56" and "7". An offset past the end is moved back to it, so 25 becomes 10. A range without
    // bytes still brings one empty chunk, so the callback hears of it.
    const case_ cases[] = {
        {"ten", 0, 0, 4, {{"0123", 0, 10}, {"4567", 4, 10}, {"89", 8, 10}}},
        {"ten", 0, 10, 5, {{"01234", 0, 10}, {"56789", 5, 10}}},
        // The bytes come from the offset on.
        {"ten", 3, 5, 2, {{"34", 3, 10}, {"56", 5, 10}, {"7", 7, 10}}},
        {"ten", 6, 0, 3, {{"678", 6, 10}, {"9", 9, 10}}},
        {"ten", 8, 100, 4, {{"89", 8, 10}}},
        {"ten", 10, 0, 4, {{"", 10, 10}}},
        {"ten", 25, 0, 4, {{"", 10, 10}}},
        {"ten", 2, 0, 0, {{"23456789", 2, 10}}}, // no chunk size: one chunk
        {"empty", 0, 0, 4, {{"", 0, 0}}},
        {"missing", 0, 0, 4, {{"", 0, 0}}},
        {"missing", 5, 10, 4, {{"", 0, 0}}},
    };
    default_file_system files(main_queue, 2);
    for (const case_& c : cases) {
        std::vector<chunk> worker, main_chunks;
        bool destroyed = false;
        files.stream_file(dir / c.name, c.offset, c.length, c.chunk_size,
                          std::make_unique<recording_stream>(worker, main_chunks, destroyed), 0);
        // The callback goes with the request, on this thread, after the last chunk.
        ASSERT_TRUE(main.run_until([&] { return destroyed; }));
        EXPECT_EQ(worker, c.chunks) << c.name << " " << c.offset << " " << c.length << " " << c.chunk_size;
        EXPECT_EQ(main_chunks, c.chunks)
            << c.name << " " << c.offset << " " << c.length << " " << c.chunk_size;
    }
}

// Captures log lines while it exists.
class captured_log : public log_listener {
public:
    captured_log() { register_log_listener(this); }
    ~captured_log() override { unregister_log_listener(this); }
    void on_log(const source_location&, const char* text) override {
        mutex_lock hold(lock_);
        lines_.push_back(text);
    }
    std::vector<std::string> lines() {
        mutex_lock hold(lock_);
        return lines_;
    }

private:
    mutex lock_;
    std::vector<std::string> lines_;
};

class recording_scan : public scan_dir_callback {
public:
    recording_scan(std::vector<std::string>& worker, std::vector<std::string>& main, bool& destroyed)
        : worker_(worker), main_(main), destroyed_(destroyed) {}
    // Tells the waiting test that both phases are over, after which it may read the unlocked
    // vectors.
    ~recording_scan() override { destroyed_ = true; }
    // Keeps out of hidden directories.
    bool descend(const file_info& entry) override { return !(entry.flags & file_flag_hidden); }
    void tree_scanned(substring, const std::vector<file_info>& entries) override { record(worker_, entries); }
    void main_tree_scanned(substring, const std::vector<file_info>& entries) override {
        record(main_, entries);
    }

private:
    // Copies the paths into strings of their own, because the entries belong to the scan and the
    // test compares them after it has gone.
    static void record(std::vector<std::string>& out, const std::vector<file_info>& entries) {
        for (const file_info& entry : entries)
            out.push_back(entry.path.to_string());
    }
    std::vector<std::string>& worker_;
    std::vector<std::string>& main_;
    bool& destroyed_;
};

TEST_F(file_system_test, scans_list_matching_entries_sorted_and_log_recursive_walks) {
    // The nested names rely on write_file creating the parent directories. The set covers a name
    // that does not match, a matching hidden directory, and a directory "walk" that does not match
    // but holds files that do.
    for (const char* name :
         {"b.json", "A.json", "c.txt", ".skip.json/x.json", "walk/y.json", "walk/deeper/z.json"})
        write_file(dir / name, "{}");
    // A directory with a matching name: the pattern applies to names, whatever kind of entry they
    // belong to.
    ASSERT_EQ(mkdir((dir / "empty.json").c_str(), 0755), 0);
    default_file_system files(main_queue, 2);
    const std::string root = dir.path();
    struct case_ {
        bool recursive;
        std::vector<std::string> entries;
        std::vector<std::string> log;
    };
    // The order is by bytes, so "." comes before "A" and "A" before "b", and "walk/deeper/z.json"
    // before "walk/y.json". "walk" is searched although it is not listed itself. Only the
    // recursive scan logs, and the lines are compared exactly, so an additional log line fails the
    // test too.
    const case_ cases[] = {
        {false, {root + "/.skip.json", root + "/A.json", root + "/b.json", root + "/empty.json"}, {}},
        // The directory the callback declines is listed itself, but nothing below it.
        {true,
         {root + "/.skip.json", root + "/A.json", root + "/b.json", root + "/empty.json",
          root + "/walk/deeper/z.json", root + "/walk/y.json"},
         {"scanning " + root, "scanned " + root}},
    };
    for (const case_& c : cases) {
        captured_log log;
        std::vector<std::string> worker, main_entries;
        bool destroyed = false;
        files.scan_dir(root, "*.json", c.recursive,
                       std::make_unique<recording_scan>(worker, main_entries, destroyed), 3);
        ASSERT_TRUE(main.run_until([&] { return destroyed; }));
        EXPECT_EQ(worker, c.entries) << c.recursive;
        EXPECT_EQ(main_entries, c.entries) << c.recursive;
        EXPECT_EQ(log.lines(), c.log) << c.recursive;
    }
}

class recording_dir : public scan_single_dir_callback {
public:
    explicit recording_dir(call_log& log) : log_(log) {}
    void dir_scanned(substring directory, const std::vector<file_info>& entries) override {
        log_.add("worker " + directory.to_string() + " " + names(entries));
    }
    void main_dir_scanned(substring directory, const std::vector<file_info>& entries) override {
        log_.add("main " + directory.to_string() + " " + names(entries));
    }

private:
    // Sorts the names before joining them, so the test does not depend on the order in which a
    // single directory is listed. The entries carry bare names here, not full paths as in
    // scan_dir: "one;two;".
    static std::string names(const std::vector<file_info>& entries) {
        std::vector<std::string> sorted;
        for (const file_info& entry : entries)
            sorted.push_back(entry.path.to_string());
        std::sort(sorted.begin(), sorted.end());
        std::string joined;
        for (const std::string& name : sorted)
            joined += name + ";";
        return joined;
    }
    call_log& log_;
};

class recording_resolve : public resolve_path_callback {
public:
    explicit recording_resolve(call_log& log) : log_(log) {}
    void path_resolved(substring, bool ok, substring resolved) override {
        log_.add("worker " + std::to_string(ok) + " " + resolved.to_string());
    }
    void main_path_resolved(substring, bool ok, substring resolved) override {
        log_.add("main " + std::to_string(ok) + " " + resolved.to_string());
    }

private:
    call_log& log_;
};

class recording_stat : public stat_file_callback {
public:
    explicit recording_stat(call_log& log) : log_(log) {}
    void file_stat(substring path, bool ok, const file_info& info) override {
        record("worker", path, ok, info);
    }
    void main_file_stat(substring path, bool ok, const file_info& info) override {
        record("main", path, ok, info);
    }

private:
    // Writes phase, success, size and whether the path is shared. A 2-byte file gives "worker 1 2
    // 1". On failure the info is not looked at: the size is written as -1 and the last field as 1,
    // which gives "worker 0 -1 1".
    void record(const char* where, substring path, bool ok, const file_info& info) {
        // The info's path views the request's own copy of the path.
        log_.add(std::string(where) + " " + std::to_string(ok) + " " + std::to_string(ok ? info.size : -1) +
                 " " + std::to_string(!ok || info.path.begin == path.begin));
    }
    call_log& log_;
};

TEST_F(file_system_test, listing_stat_and_resolve_callbacks) {
    write_file(dir / "d/one", "1");
    write_file(dir / "d/two", "22");
    ASSERT_EQ(symlink("d/two", (dir / "link").c_str()), 0);
    default_file_system files(main_queue, 2);
    call_log log;
    // Works for every operation below because taken() empties the log in between, so two entries
    // are always the worker's and the main queue's call of the latest request.
    auto both_calls = [&] { return log.count() == 2; };
    files.scan_single_dir(dir / "d", std::make_unique<recording_dir>(log), 0);
    ASSERT_TRUE(main.run_until(both_calls));
    EXPECT_EQ(log.taken(), (std::vector<std::string>{"worker " + dir / "d" + " one;two;",
                                                     "main " + dir / "d" + " one;two;"}));
    files.stat_file(dir / "d/two", std::make_unique<recording_stat>(log), 0);
    ASSERT_TRUE(main.run_until(both_calls));
    EXPECT_EQ(log.taken(), (std::vector<std::string>{"worker 1 2 1", "main 1 2 1"}));
    files.stat_file(dir / "missing", std::make_unique<recording_stat>(log), 0);
    ASSERT_TRUE(main.run_until(both_calls));
    EXPECT_EQ(log.taken(), (std::vector<std::string>{"worker 0 -1 1", "main 0 -1 1"}));
    files.resolve_path(dir / "link", std::make_unique<recording_resolve>(log), 0);
    ASSERT_TRUE(main.run_until(both_calls));
    EXPECT_EQ(log.taken(),
              (std::vector<std::string>{"worker 1 " + dir / "d/two", "main 1 " + dir / "d/two"}));
}

// Logs only the worker's phase, so two entries mean that both reads have run, and their order is
// the order in which the worker took them.
class ordered_read : public read_file_callback {
public:
    ordered_read(call_log& log, std::string name) : log_(log), name_(std::move(name)) {}
    void file_read(substring, const char*, uint64_t) override { log_.add(name_); }
    void main_file_read(substring, const char*, uint64_t) override {}

private:
    call_log& log_;
    std::string name_;
};

TEST_F(file_system_test, reads_start_by_priority_while_the_workers_are_busy) {
    write_file(dir / "f", "x");
    // Before the file system: its workers still wake from the gate and write the log when the
    // test's last line has run, and only the file system's end waits for them.
    worker_gate gate;
    call_log log;
    default_file_system files(main_queue, 2);
    gate.close(files.scheduler(), 2);
    // Queued in the opposite order to the expected one: if the scheduler went by arrival,
    // "priority 5" would come first. The lower number goes first.
    files.read_file(dir / "f", std::make_unique<ordered_read>(log, "priority 5"), no_limit, 5);
    files.read_file(dir / "f", std::make_unique<ordered_read>(log, "priority 0"), no_limit, 0);
    // One worker serves both, so the order of their starts is visible.
    gate.opened.post();
    ASSERT_TRUE(main.run_until([&] { return log.count() == 2; }));
    // Frees the second worker, which has been held until both reads were done. Without this post
    // the file system's end would have to wait for it.
    gate.opened.post();
    EXPECT_EQ(log.taken(), (std::vector<std::string>{"priority 0", "priority 5"}));
}

TEST_F(file_system_test, shutdown_drops_requests_that_never_ran) {
    write_file(dir / "f", "x");
    call_log log;
    // Outlives the file system, so that its state can still be checked after the shutdown.
    future<optional<std::string>> never;
    {
        auto files = std::make_unique<default_file_system>(main_queue, 1);
        worker_gate gate;
        gate.close(files->scheduler(), 1);
        files->read_file(dir / "f", std::make_unique<recording_read>(log), no_limit, 0);
        never = files->read_file(dir / "f", no_limit);
        sched_assign_then(main_queue, never, [&](optional<std::string>&) { log.add("continued"); });
        // The gate opens only once shutdown has begun: nothing queued behind it runs.
        std::thread opener([&gate, scheduler = &files->scheduler()] {
            while (!scheduler->stopping())
                std::this_thread::yield();
            gate.open();
        });
        files.reset();
        // Joined before the block ends, because the thread uses the gate declared in it.
        opener.join();
    }
    // Neither the callback's second phase nor the continuation was posted to the main queue, so
    // there is nothing to run.
    EXPECT_EQ(main.run_ready(), 0u);
    // Dropping the request leaves the future without a value instead of giving it an empty
    // optional, so a caller cannot mistake a shutdown for a failed read.
    EXPECT_FALSE(never.is_ready());
    // The callback was destroyed uncalled.
    EXPECT_EQ(log.taken(), (std::vector<std::string>{"destroyed on test_main"}));
}

} // namespace
