// A control's commands by name: an open-addressing table keyed by views of the commands' own names,
// owning the commands. Of two commands with one name the later wins.
#pragma once

#include <memory>

#include "core/memory/open_hash_table.h"
#include "ui/controls/commands/command.h"

class command_map {
public:
    command_map() = default;
    command_map(const command_map&) = delete;
    command_map& operator=(const command_map&) = delete;
    ~command_map() = default;

    // A command without a name is deleted at once; one whose name is present replaces (and deletes)
    // the command held there.
    void insert(std::unique_ptr<command> c);
    command* find(substring name) const;
    uint32_t size() const { return table_.size(); }
    uint32_t capacity() const { return table_.capacity(); }

private:
    open_hash_table<substring, std::unique_ptr<command>, text_key_traits> table_;
};
