/*
 * Checks how the process-wide URL registry picks a protocol and passes reads on to it, using fakes
 * in place of real file access. Each fake puts its own name in the answer, so the text shows which
 * one was chosen, and bumps a shared counter when it is destroyed. The asynchronous test uses a
 * callback that logs its calls and its own deletion. Registration order decides the results, so
 * the fixture rebuilds the registry before each test and empties it afterwards.
 */
#include "ui/resources/url/url_registry.h"

#include "core/fs/async_file_system.h"
#include "core/text/inline_buffer.h"
#include "ui/resources/url/url_protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Answers every URL with "<name>:<url>" and records what it was asked.
class fake_protocol : public url_protocol {
public:
    fake_protocol(std::string prefix, std::string name, int* deleted)
        : prefix_(std::move(prefix)), name_(std::move(name)), deleted_(deleted) {}
    ~fake_protocol() override { ++*deleted_; }

    const char* scheme() const override { return prefix_.c_str(); }
    // Checks the limit before touching the buffer, so a refused read leaves it as it was; a
    // successful one appends after whatever is already there.
    bool read(substring url, inline_buffer& out, uint64_t limit) override {
        std::string text = name_ + ":" + url.to_string();
        if (text.size() > limit)
            return false;
        out.append(substring(text));
        return true;
    }
    // Runs both phases before returning, which lets the tests check the log without pumping a
    // message loop. The limit is ignored here.
    void read_async(substring url, std::unique_ptr<read_file_callback> callback, uint64_t) override {
        std::string text = name_ + ":" + url.to_string();
        callback->file_read(url, text.data(), text.size());
        callback->main_file_read(url, text.data(), text.size());
    }
    bool real_path(substring url, inline_buffer& out) override {
        out.append(substring("/real/" + name_));
        (void)url;
        return true;
    }

private:
    std::string prefix_;
    std::string name_;
    int* deleted_;
};

// Lives outside the callback, because the registry takes ownership of the callback and the test
// looks at the log after it is gone.
struct phase_log {
    std::vector<std::string> calls;
    bool deleted = false;
};

class logging_callback : public read_file_callback {
public:
    explicit logging_callback(phase_log* log) : log_(log) {}
    ~logging_callback() override { log_->deleted = true; }
    // Null data is logged differently from empty data, so a failed read can't pass for an empty
    // file.
    void file_read(substring, const char* data, uint64_t size) override {
        log_->calls.push_back(data ? "data:" + std::string(data, size) : "data:null");
    }
    void main_file_read(substring, const char* data, uint64_t size) override {
        log_->calls.push_back(data ? "main:" + std::string(data, size) : "main:null");
    }

private:
    phase_log* log_;
};

class url_registry_test : public ::testing::Test {
protected:
    void SetUp() override {
        clear_url_protocols();
        register_url_protocol(std::make_unique<fake_protocol>("res://", "first", &deleted));
        register_url_protocol(std::make_unique<fake_protocol>("res://Packages/", "shadowed", &deleted));
        register_url_protocol(std::make_unique<fake_protocol>("file://", "files", &deleted));
    }
    // The fakes increment the fixture's counter in their destructors, so they must go while the
    // fixture still exists.
    void TearDown() override { clear_url_protocols(); }

    int deleted = 0;
};

TEST_F(url_registry_test, first_registered_matching_prefix_handles_the_url) {
    struct row {
        const char* url;
        const char* expected; // null: no protocol
    };
    const row rows[] = {
        {"res://Packages/a.png", "first:res://Packages/a.png"},
        {"file:///tmp/x", "files:file:///tmp/x"},
        {"RES://Packages/a.png", nullptr}, // prefixes compare bytes, case included
        {"res:/", nullptr},
        {"", nullptr},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.url);
        inline_buffer out;
        // Text already in the buffer shows that a read appends and that an unmatched URL changes
        // nothing.
        out.append(substring("kept"));
        bool ok = url_read_file(r.url, out, 1000);
        EXPECT_EQ(ok, r.expected != nullptr);
        EXPECT_EQ(out.str(), r.expected ? std::string("kept") + r.expected : "kept");

        inline_buffer path;
        EXPECT_EQ(url_real_path(r.url, path), r.expected != nullptr);
    }
}

TEST_F(url_registry_test, size_limit_reaches_the_protocol) {
    inline_buffer out;
    EXPECT_FALSE(url_read_file("res://abc", out, 4));
    EXPECT_TRUE(out.empty());
}

TEST_F(url_registry_test, asynchronous_read_runs_both_phases_and_frees_the_callback) {
    phase_log found;
    url_read_file_async("file://x", std::make_unique<logging_callback>(&found), 100);
    EXPECT_EQ(found.calls, (std::vector<std::string>{"data:files:file://x", "main:files:file://x"}));
    EXPECT_TRUE(found.deleted);

    phase_log missing;
    url_read_file_async("http://x", std::make_unique<logging_callback>(&missing), 100);
    EXPECT_EQ(missing.calls, (std::vector<std::string>{"data:null", "main:null"}));
    EXPECT_TRUE(missing.deleted);
}

TEST_F(url_registry_test, clearing_deletes_every_protocol_and_unregisters_it) {
    clear_url_protocols();
    EXPECT_EQ(deleted, 3);
    inline_buffer out;
    EXPECT_FALSE(url_read_file("res://a", out, 100));
}

} // namespace
