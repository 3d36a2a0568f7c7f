// Starting, joining and naming threads; the main-thread flag.
#include "core/concurrency/thread.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sched.h>
#include <string>

namespace {

uint32_t record_main_flag(void* out) {
    *static_cast<bool*>(out) = is_main_thread();
    return 0;
}

uint32_t check_main_thread(void*) {
    assert_main_thread();
    return 0;
}

uint32_t name_and_read_back(void* out) {
    set_thread_name("fetch_update_info");
    pthread_getname_np(pthread_self(), static_cast<char*>(out), 16);
    return 7;
}

// Pinned to the first core it may use: the count it sees then.
uint32_t pinned_core_count(void* out) {
    cpu_set_t set;
    CPU_ZERO(&set);
    sched_getaffinity(0, sizeof set, &set);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &set)) {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpu, &one);
            sched_setaffinity(0, sizeof one, &one);
            break;
        }
    }
    *static_cast<uint32_t*>(out) = usable_core_count();
    return 0;
}

uint32_t record_signal_stack(void* out) {
    sigaltstack(nullptr, static_cast<stack_t*>(out));
    return 0;
}

// A process started pinned to some cores counts only those: more busy threads than that would
// only take turns.
TEST(thread, usable_cores_follow_the_affinity_mask) {
    EXPECT_GE(usable_core_count(), 1u);
    uint32_t pinned = 0;
    result<thread_handle> started = create_thread(pinned_core_count, &pinned);
    ASSERT_TRUE(started.ok()) << started.error().message;
    thread_handle thread = started.release_value();
    ASSERT_TRUE(join_thread(thread));
    EXPECT_EQ(pinned, 1u);
}

// A stack overflow leaves a thread no room to run a signal handler: each thread has a stack of
// its own for them, large enough for the crash handler, whatever a sanitizer installed.
TEST(thread, each_thread_has_an_alternate_signal_stack_of_its_own) {
    stack_t stacks[2] = {};
    for (stack_t& stack : stacks) {
        result<thread_handle> started = create_thread(record_signal_stack, &stack);
        ASSERT_TRUE(started.ok()) << started.error().message;
        thread_handle thread = started.release_value();
        ASSERT_TRUE(join_thread(thread));
    }
    stack_t main_stack{};
    sigaltstack(nullptr, &main_stack);
    for (const stack_t& stack : stacks) {
        EXPECT_EQ(stack.ss_flags & SS_DISABLE, 0);
        EXPECT_GE(stack.ss_size, thread_signal_stack_size);
        EXPECT_NE(stack.ss_sp, main_stack.ss_sp);
    }
}

TEST(thread, start_and_join) {
    bool flag_on_thread = true;
    result<thread_handle> started = create_thread(record_main_flag, &flag_on_thread);
    ASSERT_TRUE(started.ok()) << started.error().message;
    thread_handle thread = started.release_value();
    EXPECT_TRUE(thread.joinable());
    EXPECT_TRUE(join_thread(thread));
    EXPECT_FALSE(flag_on_thread) << "only the initialising thread is the main thread";
    EXPECT_TRUE(is_main_thread());
    EXPECT_FALSE(thread.joinable());
    EXPECT_FALSE(join_thread(thread)) << "a joined handle holds no thread";
    thread_handle never_started;
    EXPECT_FALSE(join_thread(never_started));
}

#ifndef NDEBUG
TEST(thread_death, main_thread_assertion_passes_on_the_main_thread_and_aborts_elsewhere_naming_the_caller) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    assert_main_thread();
    EXPECT_DEATH(
        {
            thread_handle thread = create_thread(check_main_thread, nullptr).release_value();
            join_thread(thread);
        },
        "check_main_thread.* must run on the main thread");
}
#endif

TEST(thread, unjoined_handle_joins_when_destroyed) {
    char name[16] = {};
    {
        result<thread_handle> started = create_thread(name_and_read_back, name);
        ASSERT_TRUE(started.ok());
    }
    EXPECT_STREQ(name, "fetch_update_in");
}

TEST(thread, system_names_are_cut_to_15_bytes) {
    struct c {
        std::string name, kept;
    } cases[] = {
        {"io_worker", "io_worker"},
        {"fetch_update_info", "fetch_update_in"},
        {"exactly_15_byte", "exactly_15_byte"},
        {"", ""},
        // A two-byte character straddling the cut is dropped whole.
        {"abcdefghijklmn\xc3\xa9z", "abcdefghijklmn"},
    };
    for (const c& k : cases) {
        char out[16];
        system_thread_name(k.name.c_str(), out);
        EXPECT_EQ(std::string(out), k.kept) << k.name;
    }
}

} // namespace
