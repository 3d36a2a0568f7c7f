// Loading a commit's file tree without recursion, so that however deep a repository nests its
// folders the walk cannot exhaust the stack.
#include "ostrel/objects/file_tree.h"

#include "core/memory/memory_arena.h"
#include "core/text/inline_buffer.h"
#include "ostrel/objects/commit_parser.h"
#include "ostrel/objects/object_store.h"
#include "ostrel/objects/tree_parser.h"

namespace ostrel {

namespace {

// One tree being walked: its bytes stay alive while its entries are visited.
struct open_tree {
    SP<const buffer> content;
    std::vector<tree_entry> entries;
    size_t next = 0;
};

// Reads and parses a tree and adds its entry count to `parent` and every ancestor of it.
result<void> open_tree_at(object_store& store, object_cache* cache, const object_id& id, int32_t parent,
                          std::vector<file_tree_node>& nodes, open_tree& out) {
    object_data found =
        TRY(read_object_of_type(store, id, object_type::tree, cache, size_limit::large_object));
    out.content = found.content;
    if (!parse_tree(out.content->bytes(), out.entries))
        return ::error(error_kind::malformed, "Invalid tree " + to_hex(id));
    out.next = 0;
    const uint32_t count = static_cast<uint32_t>(out.entries.size());
    for (int32_t node = parent; node >= 0; node = nodes[size_t(node)].parent)
        nodes[size_t(node)].descendants += count;
    return {};
}

} // namespace

result<void> load_commit_file_tree(object_store& store, object_cache* cache, const object_id& commit_id,
                                   std::vector<file_tree_node>& nodes, memory_arena& names) {
    object_data found =
        TRY(read_object_of_type(store, commit_id, object_type::commit, cache, size_limit::large_object));
    const commit parsed = parse_commit(found.content->bytes());
    if (!parsed.valid)
        return ::error(error_kind::malformed, "Invalid commit " + to_hex(commit_id));
    return load_file_tree(store, cache, parsed.tree, -1, nodes, names);
}

result<void> load_file_tree(object_store& store, object_cache* cache, const object_id& tree_id,
                            int32_t parent, std::vector<file_tree_node>& nodes, memory_arena& names) {
    struct level {
        open_tree tree;
        int32_t node; // the folder these entries belong to
    };
    std::vector<level> stack(1);
    stack.back().node = parent;
    TRY(open_tree_at(store, cache, tree_id, parent, nodes, stack.back().tree));
    while (!stack.empty()) {
        level& top = stack.back();
        if (top.tree.next == top.tree.entries.size()) {
            stack.pop_back();
            continue;
        }
        const tree_entry& entry = top.tree.entries[top.tree.next++];
        file_tree_node node;
        node.parent = top.node;
        node.name = names.copy_c_str(entry.name_view());
        nodes.push_back(node);
        if (entry.mode != git_mode::directory)
            continue;
        const int32_t index = static_cast<int32_t>(nodes.size() - 1);
        const object_id child = entry.object();
        level next;
        next.node = index;
        TRY(open_tree_at(store, cache, child, index, nodes, next.tree));
        stack.push_back(std::move(next));
    }
    return {};
}

void file_tree_path(const std::vector<file_tree_node>& nodes, int32_t index, inline_buffer& path) {
    // Collect the chain first so the names come out top-down without recursion.
    std::vector<int32_t> chain;
    for (int32_t node = index; node >= 0; node = nodes[size_t(node)].parent)
        chain.push_back(node);
    for (size_t i = chain.size(); i-- > 0;) {
        path.append(substring(nodes[size_t(chain[i])].name));
        if (i > 0)
            path.push_back('/');
    }
}

} // namespace ostrel
