// Children started from several threads at once: none inherits another's pipes (which would keep
// that one's input open and hang it), and every output comes back to its own caller.
#include "core/system/process.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

TEST(spawn_process_concurrency, simultaneous_children_keep_their_own_streams) {
    constexpr int threads = 6;
    constexpr int per_thread = 8;
    std::vector<std::string> failures(threads);
    std::vector<std::thread> runners;
    for (int t = 0; t < threads; ++t)
        runners.emplace_back([&failures, t] {
            for (int i = 0; i < per_thread; ++i) {
                const std::string input =
                    std::string(100000 + t * 1000 + i, static_cast<char>('a' + t)) + "\n";
                const char* arguments[] = {"cat", nullptr};
                auto out = spawn_process("cat", arguments, input, {}, {}, spawn_inherit_environment);
                if (!out.ok())
                    failures[t] += out.error().message + "\n";
                else if (out.value().standard_output != input || !out.value().succeeded)
                    failures[t] += "thread " + std::to_string(t) + " run " + std::to_string(i) + " got " +
                                   std::to_string(out.value().standard_output.size()) + " bytes\n";
            }
        });
    for (std::thread& runner : runners)
        runner.join();
    for (const std::string& failure : failures)
        EXPECT_EQ(failure, "");
}

} // namespace
