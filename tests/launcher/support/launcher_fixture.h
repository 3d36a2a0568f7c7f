// The launcher's process tests: a temporary installation (corvcmd with a stand-in or the real
// corvane beside it) with its own home, data, cache and runtime folders, and programs started in it.
#pragma once

#include "core/system/process.h"
#include "corvane/app_core/pipe/instance_client.h"
#include "support/fake_instance.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

inline std::string real(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

inline std::string little_endian(uint32_t value) {
    return test_support::exit_code_reply(value);
}

inline std::string read_text(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Polls the condition every 10 ms for at most 10 seconds.
template <class Condition>
bool eventually(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// A program of the installation running in the background, its output gathered as it comes.
class running_program {
public:
    running_program(const std::string& program, const std::vector<std::string>& arguments,
                    const std::vector<std::string>& environment, const std::string& directory) {
        std::vector<std::string> argv{program};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        environment_ = environment;
        std::vector<environment_override> overrides;
        for (const std::string& entry : environment_) {
            const size_t equals = entry.find('=');
            overrides.emplace_back(substring(entry.data(), equals),
                                   substring(entry.data() + equals + 1, entry.size() - equals - 1));
        }
        result<streaming_process> started = start_streaming_process(
            substring(program), argv, overrides, spawn_inherit_environment, substring(directory));
        if (!started.ok())
            return;
        process_ = started.release_value();
        started_ = true;
        reader_ = std::thread([this] {
            char buffer[4096];
            for (int64_t n; (n = process_.read_output(buffer, sizeof buffer)) > 0;)
                output_.append(buffer, static_cast<size_t>(n));
        });
    }
    ~running_program() { stop(SIGKILL); }

    bool started() const { return started_; }
    pid_t id() const { return process_.id(); }

    // Sends the signal, waits at most 10 seconds for the end (then kills), and returns the exit
    // code; what it printed is in output() afterwards.
    int stop(int signal_number = SIGTERM) {
        if (!started_ || stopped_)
            return exit_code_;
        stopped_ = true;
        kill(process_.id(), signal_number);
        if (!process_.wait_for_exit(10000))
            process_.kill_group();
        process_.kill_group(); // anything it left behind, so that the output ends
        process_.reap(exit_code_);
        reader_.join();
        return exit_code_;
    }
    const std::string& output() const { return output_; }

private:
    std::vector<std::string> environment_;
    streaming_process process_;
    std::thread reader_;
    std::string output_;
    bool started_ = false;
    bool stopped_ = false;
    int32_t exit_code_ = -1;
};

// The process ids whose parent is this process.
inline std::vector<pid_t> own_children() {
    std::vector<pid_t> children;
    const std::string parent = std::to_string(getpid());
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // "pid (command) state ppid ...": the command may hold blanks and parentheses.
        const std::string stat = read_text(entry.path().string() + "/stat");
        const size_t close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream fields(stat.substr(close + 1));
        std::string state, ppid;
        if (fields >> state >> ppid && ppid == parent)
            children.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return children;
}

class launcher : public testing::Test {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        // Programs the launcher starts run in a session of their own and outlive it; as their
        // subreaper this process gets them back and can end them, whatever the test left running.
        prctl(PR_SET_CHILD_SUBREAPER, 1);
        root_ = real(folder_.path());
        for (const char* name : {"bin", "home", "config", "cache", "run", "work"})
            fs::create_directory(root_ + "/" + name);
        chmod((root_ + "/run").c_str(), 0700);
        fs::copy_file(test_support::test_binary("corvcmd"), launcher_path());
        setenv("XDG_RUNTIME_DIR", (root_ + "/run").c_str(), 1);
        // A copy outside the build tree is an installed program: its data folder is "Corvane".
        name_ = single_instance_name_for(root_ + "/config/Corvane");
    }
    void TearDown() override {
        for (const pid_t child : own_children()) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
        prctl(PR_SET_CHILD_SUBREAPER, 0);
        unsetenv("XDG_RUNTIME_DIR");
    }

    // The program beside the launcher: the stand-in that records its arguments, or the real one.
    void install_stand_in() const {
        std::filesystem::copy_file(test_support::test_binary("argv_recorder"), program_path());
    }
    void install_program() const {
        std::filesystem::copy_file(test_support::test_binary("corvane"), program_path());
    }

    std::string launcher_path() const { return root_ + "/bin/corvcmd"; }
    std::string program_path() const { return root_ + "/bin/corvane"; }
    std::string record_path() const { return root_ + "/argv.txt"; }

    std::vector<std::string> environment() const {
        return {"HOME=" + root_ + "/home",
                "XDG_CONFIG_HOME=" + root_ + "/config",
                "XDG_CACHE_HOME=" + root_ + "/cache",
                "XDG_RUNTIME_DIR=" + root_ + "/run",
                "CORVANE_ARGV_RECORD=" + record_path(),
                "CORVANE_PLATFORM=headless",
                "DISPLAY=",
                "GIT_DIR="};
    }

    // A program of the installation, in the work folder, never for longer than 30 seconds.
    test_support::command_output run_program(const std::string& program,
                                             const std::vector<std::string>& arguments,
                                             const std::vector<std::string>& prefix = {}) const {
        std::vector<std::string> argv = prefix;
        argv.insert(argv.end(), {"timeout", "-s", "KILL", "30", program});
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return test_support::run_command(argv, root_ + "/work", "", environment());
    }
    test_support::command_output run(const std::vector<std::string>& arguments,
                                     const std::vector<std::string>& prefix = {}) const {
        return run_program(launcher_path(), arguments, prefix);
    }

    std::unique_ptr<running_program> start_program(const std::vector<std::string>& arguments) const {
        return std::make_unique<running_program>(program_path(), arguments, environment(), root_ + "/work");
    }

    // Whether a live instance answers under the name; the socket file alone can be stale.
    bool pipe_listens(const std::string& name) const {
        return access(ipc_socket_path(substring(name)).c_str(), F_OK) == 0 &&
               connect_to_named(substring(name)).ok();
    }

    // The stand-in's arguments, once it has written them (waiting at most 10 seconds).
    std::vector<std::string> started_with() const {
        if (!eventually([&] { return access(record_path().c_str(), F_OK) == 0; }))
            return {"(not started)"};
        std::vector<std::string> lines;
        std::istringstream text(read_text(record_path()));
        for (std::string line; std::getline(text, line);)
            lines.push_back(line);
        return lines;
    }

    test_support::temp_dir folder_;
    std::string root_;
    std::string name_;
};
