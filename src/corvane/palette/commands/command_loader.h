// The rows of the command palette: every "*.velvane-commands" file of the resource packages read,
// merged into one list sorted by caption, and read again whenever such a file changes.
#pragma once

#include "core/memory/memory_arena.h"
#include "core/text/substring.h"

#include <cstdint>
#include <vector>

class resource_loader;
class value;

// One palette row. Both texts live in the loader's arena until its next merge.
struct command_entry {
    // The row's text; what follows its first tab is the hint shown at the row's right.
    substring caption;
    // The command's canonical text: the name, then a blank and compact JSON arguments unless they
    // are null or an empty object.
    substring command_text;
};

class load_commands_operation;

// Main thread. Lives while the resources do; at most one load runs at a time.
class command_loader {
public:
    // Registers for changes of command files and starts the first load.
    explicit command_loader(resource_loader& resources);
    ~command_loader();
    command_loader(const command_loader&) = delete;
    command_loader& operator=(const command_loader&) = delete;

    // Starts a load unless one is running; a change heard during a load starts no second one.
    void load();
    // The previous list stays whole until a load has read every file.
    const std::vector<command_entry>& entries() const { return entries_; }
    bool loading() const { return current_ != nullptr; }

private:
    friend class load_commands_operation;

    std::vector<command_entry> entries_;
    memory_arena arena_{16384, 65536};
    load_commands_operation* current_ = nullptr;
    resource_loader& resources_;
};

// Whether an entry's "platform" lists it here: a missing or non-string value does; the platform's
// own name does; a negated name does unless it negates this platform; any other text does not.
bool command_platform_listed(const value& entry);
// Appends the entries of one command file's value (nothing unless it is an array), their texts
// copied into the arena. Elements that are not objects with string "caption" and "command", or
// that the platform test drops, are skipped silently.
void append_command_entries(const value& file, std::vector<command_entry>& out, memory_arena& arena);
// By caption, byte by byte, a prefix first.
void sort_command_entries(std::vector<command_entry>& entries);
