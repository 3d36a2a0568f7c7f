// A clipboard as a reader sees it, our own copy or another program's, and the reading rules shared
// by every backend.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/text/substring.h"
#include "platform/clipboard/clipboard_contents.h"

class clipboard_source {
public:
    virtual ~clipboard_source() = default;
    // Whether the clipboard could be looked at: false when its owner did not answer in time.
    virtual bool opened() { return true; }
    // The target names offered, as the owner lists them; empty when the clipboard is empty.
    virtual const std::vector<std::string>& targets() = 0;
    // The bytes of one target; nothing when the owner did not deliver them.
    virtual std::optional<std::string> fetch(const std::string& target) = 0;
};

// A source over contents held in this process.
class contents_source final : public clipboard_source {
public:
    explicit contents_source(clipboard_contents contents);
    const std::vector<std::string>& targets() override { return targets_; }
    std::optional<std::string> fetch(const std::string& target) override;

private:
    clipboard_contents contents_;
    std::vector<std::string> targets_;
};

// How many bytes of another program's data one read takes at most, incremental or not: 64 MiB.
// Tests lower it to reach it quickly.
size_t foreign_clipboard_limit();
void set_foreign_clipboard_limit(size_t bytes);

// The text (UTF-8 forms first, malformed bytes read as U+FFFD, else STRING decoded from Latin-1; up
// to the first NUL) into text when given, and the private block's bytes into extra when given and
// extra_type is not empty. Logs what it could not read; true when text was read.
bool read_clipboard_source(clipboard_source& source, std::string* text, substring extra_type,
                           std::string* extra);
