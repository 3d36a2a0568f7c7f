// What is told about changed resource paths, in batches: begin, the paths, end.
#pragma once

#include "core/fs/file_pattern.h"
#include "core/text/substring.h"

#include <functional>
#include <vector>

// A listener interface: a batch is a sequence (begin, changes, end) whose parts belong together.
// The two listeners below adapt a std::function to it.
class resource_change_listener {
public:
    virtual ~resource_change_listener() = default;
    virtual void begin_changes() = 0;
    virtual void end_changes() = 0;
    virtual void file_modified(substring path) = 0;
    virtual void file_added(substring path) = 0;
    virtual void file_removed(substring path) = 0;
};

// Calls back once at the end of a batch in which some path matched one of the patterns.
class coalesced_change_listener final : public resource_change_listener {
public:
    coalesced_change_listener(substring pattern, std::function<void()> callback);
    coalesced_change_listener(std::vector<file_pattern> patterns, std::function<void()> callback);

    void begin_changes() override {}
    void end_changes() override;
    void file_modified(substring path) override { note(path); }
    void file_added(substring path) override { note(path); }
    void file_removed(substring path) override { note(path); }

private:
    void note(substring path);

    std::vector<file_pattern> patterns_;
    std::function<void()> callback_;
    bool pending_ = false;
};

// Calls back with each changed path that matches.
class immediate_change_listener final : public resource_change_listener {
public:
    immediate_change_listener(substring pattern, std::function<void(substring)> callback);

    void begin_changes() override {}
    void end_changes() override {}
    void file_modified(substring path) override { note(path); }
    void file_added(substring path) override { note(path); }
    void file_removed(substring path) override { note(path); }

private:
    void note(substring path);

    std::vector<file_pattern> patterns_;
    std::function<void(substring)> callback_;
};
