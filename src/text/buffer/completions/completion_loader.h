// The entries of every package's completion files, grouped by the scope they apply to, reloaded
// whenever such a file is added, changed or removed, and queried by scope and typed prefix.
#pragma once

#include "core/memory/memory_arena.h"
#include "core/text/substring.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class resource_loader;
class value;

// The texts live in the loader's arena until its next rebuild.
struct completion_entry {
    substring trigger;
    substring annotation;
    substring details;
    substring contents;
    substring kind_text;
    uint8_t kind_id = 8;
    // 0 for none.
    uint32_t letter = U's';
};

// The kind, letter and kind text a completion file's "kind" member gives an entry.
void resolve_completion_kind(const value* kind, uint8_t& id, uint32_t& letter, std::string& text);

class completion_loader {
public:
    // Follows "*.velvane-completions" resources and starts the first load.
    explicit completion_loader(resource_loader& loader);
    ~completion_loader();
    completion_loader(const completion_loader&) = delete;
    completion_loader& operator=(const completion_loader&) = delete;

    // Lists and reads every completion file; a request while a load runs is remembered, and one
    // more load follows when the running one finishes, so no change is lost.
    void start_load();
    // Appends the entries whose scope matches the scope path and whose trigger holds prefix as a
    // case-folded subsequence: groups in scope-text order, entries in load order.
    void query(std::string_view prefix, substring scope_path, std::vector<completion_entry>& out) const;
    bool loading() const { return pending_ != nullptr; }
    // Replaces the table with the files' parsed values, in file order.
    void rebuild(const std::vector<value>& files);

private:
    class load_operation;

    resource_loader& loader_;
    std::map<std::string, std::vector<completion_entry>> table_;
    memory_arena arena_{16 * 1024, 64 * 1024};
    load_operation* pending_ = nullptr;
    bool load_again_ = false;
};
