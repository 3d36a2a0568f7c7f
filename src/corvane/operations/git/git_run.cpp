// Running one git process: environment, log lines, the watcher thread, streamed output.
#include "corvane/operations/git/git_run.h"

#include "core/base/error.h"
#include "core/base/log.h"
#include "core/concurrency/thread.h"
#include "core/fs/path.h"
#include "core/system/process.h"
#include "corvane/operations/git/commit_message_file.h"
#include "corvane/operations/git/git_binary.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <unistd.h>

namespace {

// Upper bound of one read, so also of how much new text one on_output call can add; a chunk can
// end in the middle of a line.
constexpr size_t output_read_size = 1024;

// Both pointers refer to objects owned by run_git's caller or its frame, which is why run_git
// joins the watcher before it returns.
struct watcher_start {
    streaming_process* child;
    const std::function<bool()>* cancelled;
};

uint32_t watcher_main(void* parameter) {
    const watcher_start* start = static_cast<const watcher_start*>(parameter);
    process_exit_watcher(*start->child, *start->cancelled);
    return 0;
}

// A message written to a file only this user can read, removed when the holder goes.
class message_file {
public:
    message_file() = default;
    message_file(const message_file&) = delete;
    message_file& operator=(const message_file&) = delete;
    // path_ is set only once the file exists, so a holder that never wrote, or whose file could
    // not be created, removes nothing.
    ~message_file() {
        if (!path_.empty())
            unlink(path_.c_str());
    }

    // Empty on success, else why the file could not be written. An empty folder is the
    // temporary folder.
    std::string write(const std::string& text, const std::string& folder) {
        // An unset and an empty TMPDIR are treated alike: both give /tmp.
        const char* temporary = std::getenv("TMPDIR");
        const std::string place = !folder.empty()           ? folder
                                  : temporary && *temporary ? std::string(temporary)
                                                            : std::string("/tmp");
        // mkostemp replaces the six X in place, so name holds the real path afterwards. It creates
        // the file with mode 0600, and O_CLOEXEC keeps this descriptor out of the git child, which
        // opens the file by its path.
        std::string name = place + "/" + commit_message_file_prefix + "XXXXXX";
        const int fd = mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0)
            return std::strerror(errno);
        // Recorded before the first byte is written, so that a write failing halfway still leaves
        // the destructor a file to remove.
        path_ = name;
        size_t done = 0;
        while (done < text.size()) {
            // write may take fewer bytes than asked: done advances by what was taken and the loop
            // sends the rest. An empty text skips the loop and leaves an empty file.
            const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                // Copied before close, which may change errno.
                const std::string reason = std::strerror(errno);
                close(fd);
                return reason;
            }
            done += static_cast<size_t>(n);
        }
        // Some file systems report a failed write only at close, so its result counts as well.
        if (close(fd) != 0)
            return std::strerror(errno);
        return {};
    }

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

} // namespace

std::string redact_url_userinfo(const std::string& text) {
    const size_t scheme_end = text.find("://");
    if (scheme_end == std::string::npos)
        return text;
    const size_t authority = scheme_end + 3;
    const size_t authority_end = text.find_first_of("/?#", authority);
    const size_t at =
        text.rfind('@', authority_end == std::string::npos ? std::string::npos : authority_end - 1);
    if (at == std::string::npos || at < authority)
        return text;
    return text.substr(0, authority) + "***" + text.substr(at);
}

std::string git_command_line_for_log(const std::string& program, const std::vector<std::string>& arguments) {
    std::string line = !program.empty() && program[0] == '"' ? program : quote_command_line_argument(program);
    // Starts at 1 because arguments[0] is only the name "git"; the resolved program stands in its
    // place.
    for (size_t i = 1; i < arguments.size(); ++i) {
        line.push_back(' ');
        line += quote_command_line_argument(redact_url_userinfo(arguments[i]));
    }
    return line;
}

std::vector<environment_variable> git_environment(const std::vector<environment_variable>& extra) {
    std::vector<environment_variable> entries;
    entries.emplace_back("SSH_ASKPASS", executable_directory() + "/ssh-askpass-velvane");
    entries.emplace_back("SSH_ASKPASS_REQUIRE", "force");
    entries.insert(entries.end(), extra.begin(), extra.end());
    return entries;
}

// Drops each user variable whose name own also sets, so the program's value is the only one left:
// a user's GIT_AUTHOR_DATE never reaches a "commit-tree" run that sets its own. The two askpass
// names are dropped even when own lacks them, since git_environment adds them to every run.
std::vector<environment_variable> with_user_environment(const std::vector<environment_variable>& own,
                                                        const std::vector<environment_variable>& user) {
    const auto named_by_program = [&own](const std::string& name) {
        if (name == "SSH_ASKPASS" || name == "SSH_ASKPASS_REQUIRE")
            return true;
        for (const environment_variable& variable : own)
            if (variable.name == name)
                return true;
        return false;
    };
    std::vector<environment_variable> merged;
    for (const environment_variable& variable : user)
        if (!named_by_program(variable.name))
            merged.push_back(variable);
    merged.insert(merged.end(), own.begin(), own.end());
    return merged;
}

// Blocks until git has ended. An empty failure means exit code 0; output can hold text even when
// failure is set, so callers test failure first.
git_run_result run_git(const git_run& run) {
    git_run_result outcome;
    static const git_process_settings no_settings;
    const std::string program = resolve_git_binary(run.settings ? *run.settings : no_settings);

    const std::vector<environment_variable> variables = git_environment(run.environment);
    std::vector<environment_override> overrides;
    overrides.reserve(variables.size() + 1);
    for (const environment_variable& variable : variables)
        overrides.emplace_back(substring(variable.name), substring(variable.value));

    // A message on the command line would make it fail past the system's limit for one argument.
    message_file message;
    const std::vector<std::string>* arguments = &run.arguments;
    std::vector<std::string> with_message_file;
    // message_option is the index of "-m", with 0 meaning none, as index 0 is the program name.
    // For {"git", "-c", "...", "commit-tree", "-m", text} it is 4: entry 4 becomes "-F" and entry
    // 5 the file's path.
    if (const size_t at = run.message_option;
        at != 0 && at + 1 < run.arguments.size() && run.arguments[at] == "-m") {
        if (const std::string failed = message.write(run.arguments[at + 1], run.message_folder);
            !failed.empty()) {
            outcome.failure = "Unable to write the message for git: " + failed;
            return outcome;
        }
        with_message_file = run.arguments;
        with_message_file[at] = "-F";
        with_message_file[at + 1] = message.path();
        arguments = &with_message_file;
    }

    // Logged after the swap, so a message passed by file shows up in the log as its path, not its
    // text.
    log_stream() << "Executing: " << git_command_line_for_log(program, *arguments);
    log_stream() << "Working dir: " << run.working_directory;

    const uint32_t flags = spawn_inherit_environment | (run.standard_output_only ? spawn_discard_error : 0u);
    auto started = start_streaming_process(program, *arguments, overrides, flags, run.working_directory);
    if (!started.ok()) {
        outcome.failure = "CreateProcess failed: Unable to start git: " + started.error().message;
        return outcome;
    }
    streaming_process child = started.release_value();
    watcher_start start{&child, &run.cancelled};
    auto watcher = create_thread(watcher_main, &start);
    if (!watcher.ok())
        child.kill_group(); // nobody would end stray helpers: the reads below end at once instead

    char buffer[output_read_size];
    bool out_of_memory = false;
    for (;;) {
        const int64_t n = child.read_output(buffer, sizeof buffer);
        if (n <= 0)
            break;
        // Output the memory cannot hold ends the run here, with git stopped: the watcher and the
        // child must still be waited for, since both point into this frame.
        try {
            outcome.output.append(buffer, static_cast<size_t>(n));
            // The callback gets everything read so far, not just the new chunk: reads of 1024 and
            // 300 bytes give calls with 1024 and then 1324 bytes.
            if (run.on_output)
                run.on_output(run.output_prefix ? *run.output_prefix + outcome.output : outcome.output);
        } catch (const std::bad_alloc&) {
            out_of_memory = true;
            child.kill_group();
            break;
        }
    }
    if (watcher.ok())
        join_thread(watcher.value());
    int32_t exit_code = 1;
    const bool reaped = child.reap(exit_code);
    // Tested first, because the killed git would otherwise be reported by its exit code and hide
    // the real reason.
    if (out_of_memory) {
        outcome.failure = out_of_memory_text;
    } else if (!reaped || exit_code != 0) {
        char text[64];
        std::snprintf(text, sizeof text, "git failed with exit code %d", exit_code);
        outcome.failure = text;
    }
    return outcome;
}
