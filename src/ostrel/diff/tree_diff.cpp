// Tree comparison. Unchanged entries (same name, mode and id) are skipped without reading
// anything, so an unchanged subtree costs one comparison.
#include "ostrel/diff/tree_diff.h"

#include "ostrel/index/index.h"
#include "ostrel/objects/commit_parser.h"
#include "ostrel/objects/object_store.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace ostrel {

namespace {

// Compares trees with each other or with the index and lists the differing files. diff_trees
// merges two sorted entry lists into pairs, recurses where both sides are directories and hands
// one-sided entries to report_subtree, which lists the files below them. diff_tree_to_index walks
// a tree with its own stack, marks the index slots it meets and then reports unmarked ones as
// additions. The recursive functions share one path buffer, which they restore before returning,
// and append to one output list. A set cancel flag ends them without an error, so a caller must
// look at the flag to tell a partial list from a full one.
bool cancelled(cancel_flag* cancel) {
    return cancel && *cancel;
}

// A tree object read and parsed; the entries view `content`.
struct loaded_tree {
    SP<const buffer> content;
    std::vector<tree_entry> entries;
};

// The zero id is the empty tree (the side of an unborn branch). Any other tree that cannot be
// read or parsed is an error: treating it as empty would report every file below it as added or
// deleted.
result<void> load_tree(object_store& store, object_cache* cache, const object_id& id, loaded_tree& tree) {
    if (object_id_is_zero(id))
        return {};
    object_data found = TRY(read_object_of_type(store, id, object_type::tree, cache, size_limit::object));
    tree.content = found.content;
    if (!parse_tree(tree.content->bytes(), tree.entries))
        return ::error(error_kind::malformed, "Invalid tree " + to_hex(id));
    return {};
}

// Restores the path buffer's size when a directory is left.
class path_scope {
public:
    // The size is recorded before the name and slash go in: entering lib with "src/" in the buffer
    // gives "src/lib/", and the destructor cuts it back to 4 characters, also when an error leaves
    // the function early.
    path_scope(inline_buffer& path, substring name) : path_(path), size_(path.size()) {
        path_.append(name);
        path_.push_back('/');
    }
    ~path_scope() { path_.resize(size_); }
    path_scope(const path_scope&) = delete;
    path_scope& operator=(const path_scope&) = delete;

private:
    inline_buffer& path_;
    size_t size_;
};

// Compares tree keys: the name, then '/' for a directory; a key that is a prefix of the other
// sorts first.
int compare_keys(const tree_entry& a, const tree_entry& b) {
    const size_t common = std::min(a.name_length, b.name_length);
    const int by_name = std::memcmp(a.name, b.name, common);
    if (by_name != 0)
        return by_name;
    // Past its name a directory yields '/' once and then -1, a file -1 at once. So file "a.txt"
    // comes before directory "a" ('.' is 46, '/' is 47), and a file "a" never equals a directory
    // "a".
    const auto key_byte = [](const tree_entry& e, size_t at) -> int {
        if (at < e.name_length)
            return static_cast<unsigned char>(e.name[at]);
        if (at == e.name_length && e.mode == git_mode::directory)
            return '/';
        return -1;
    };
    for (size_t at = common;; ++at) {
        const int x = key_byte(a, at);
        const int y = key_byte(b, at);
        if (x != y)
            return x < y ? -1 : 1;
        if (x < 0)
            return 0;
    }
}

bool is_regular(uint16_t mode) {
    return mode == git_mode::file || mode == git_mode::executable;
}

// Lists one file, or what lies below one directory, with the other side missing; added says which
// side exists. The predicate is asked about children only, since diff_trees has already asked
// about the entry itself. On entry the path buffer holds the parent folder with its trailing
// slash, or nothing at the top.
result<void> report_subtree(object_store& store, object_cache* cache, const attribute_store* attributes,
                            inline_buffer& path, const tree_entry& entry,
                            const diff_entry_predicate& predicate, cancel_flag* cancel,
                            std::vector<diff_summary_entry>& out, bool added) {
    if (cancelled(cancel))
        return {};
    if (entry.mode == git_mode::directory) {
        loaded_tree tree;
        TRY(load_tree(store, cache, entry.object(), tree));
        path_scope scope(path, entry.name_view());
        for (const tree_entry& child : tree.entries) {
            if (predicate &&
                !(added ? predicate(path.view(), nullptr, &child) : predicate(path.view(), &child, nullptr)))
                continue;
            TRY(report_subtree(store, cache, attributes, path, child, predicate, cancel, out, added));
        }
        return {};
    }
    const size_t size = path.size();
    path.append(entry.name_view());
    // This is a view of the path buffer, so it must be used before the resize below;
    // make_diff_summary_entry copies it into strings.
    const substring full = path.view();
    const uint32_t encoding = diff_entry_encoding(attributes, full);
    // Both sides get the path; the zero id and mode 0 mark the missing side, and status_letter and
    // detect_renames go by that id.
    if (added)
        out.push_back(
            make_diff_summary_entry(full, object_id(), 0, full, entry.object(), entry.mode, encoding));
    else
        out.push_back(
            make_diff_summary_entry(full, entry.object(), entry.mode, full, object_id(), 0, encoding));
    path.resize(size);
    return {};
}

// The index path table's slot for a path: FNV-1a over the bytes widened as signed chars, probing
// 1, 2, 3 ... further; -1 when absent.
int64_t find_index_slot(const index_path_table& table, substring name) {
    if (table.slots.empty())
        return -1;
    uint32_t hash = 0x811c9dc5u;
    for (const char* p = name.begin; p < name.end; ++p) {
        // Byte 0xC3 enters the xor as 0xFFFFFFC3, so paths with bytes above 127 hash differently
        // from plain FNV-1a, while ASCII paths hash the same. A lookup finds an entry only if the
        // table was filled with this same widening.
        hash ^= static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
        hash *= 0x01000193u;
    }
    // Masking replaces a modulo, which works only for a capacity that is a power of two.
    const uint32_t mask = table.capacity() - 1;
    uint32_t slot = hash & mask;
    // With capacity 8 and home slot 5 the probes go to 5, 6, 0 and 3. An empty slot ends the
    // search, and the step limit ends it in a table that has none.
    for (uint32_t step = 1; const index_entry* entry = table.slots[slot]; ++step) {
        if (entry->name_view() == name)
            return slot;
        slot = (slot + step) & mask;
        if (step > table.capacity())
            break;
    }
    return -1;
}

bool is_intent_to_add(const index_entry& entry) {
    return (entry.flags & index_flag_extended) && (entry.extended_flags & index_extended_intent_to_add);
}

} // namespace

// Goes by the ids alone, so a rename and a pure mode change both give M.
char diff_summary_entry::status_letter() const {
    if (object_id_is_zero(old_id))
        return 'A';
    if (object_id_is_zero(new_id))
        return 'D';
    return 'M';
}

bool diff_summary_entry::is_submodule() const {
    // A deletion has new mode 0, so its old mode is asked instead.
    return (object_id_is_zero(new_id) ? old_mode : new_mode) > 0xDFFF;
}

diff_summary_entry make_diff_summary_entry(substring old_path, const object_id& old_id, uint16_t old_mode,
                                           substring new_path, const object_id& new_id, uint16_t new_mode,
                                           uint32_t encoding) {
    diff_summary_entry entry;
    entry.old_path = old_path.to_string();
    entry.old_id = old_id;
    entry.old_mode = old_mode;
    entry.new_path = new_path.to_string();
    entry.new_id = new_id;
    entry.new_mode = new_mode;
    entry.encoding = encoding;
    return entry;
}

result<void> report_added_subtree(object_store& store, object_cache* cache, const attribute_store* attributes,
                                  inline_buffer& path, const tree_entry& entry,
                                  const diff_entry_predicate& predicate, cancel_flag* cancel,
                                  std::vector<diff_summary_entry>& out) {
    return report_subtree(store, cache, attributes, path, entry, predicate, cancel, out, true);
}

result<void> report_deleted_subtree(object_store& store, object_cache* cache,
                                    const attribute_store* attributes, inline_buffer& path,
                                    const tree_entry& entry, const diff_entry_predicate& predicate,
                                    cancel_flag* cancel, std::vector<diff_summary_entry>& out) {
    return report_subtree(store, cache, attributes, path, entry, predicate, cancel, out, false);
}

// Both entry lists must be in the order of compare_keys, or the merge would miss partners and
// report one file as deleted and added. The predicate sees null for a missing side; refusing a
// pair of directories leaves out all that lies below them.
result<void> diff_trees(object_store& store, object_cache* cache, const attribute_store* attributes,
                        inline_buffer& path, const object_id& old_tree, const object_id& new_tree,
                        const diff_entry_predicate& predicate, cancel_flag* cancel,
                        std::vector<diff_summary_entry>& out) {
    if (cancelled(cancel))
        return {};
    loaded_tree before, after;
    TRY(load_tree(store, cache, old_tree, before));
    TRY(load_tree(store, cache, new_tree, after));

    struct pair {
        const tree_entry* old_entry;
        const tree_entry* new_entry;
    };
    std::vector<pair> pairs;
    size_t i = 0, j = 0;
    while (i < before.entries.size() && j < after.entries.size()) {
        const tree_entry& a = before.entries[i];
        const tree_entry& b = after.entries[j];
        if (a.mode == b.mode && a.name_length == b.name_length &&
            std::memcmp(a.id, b.id, object_id_size) == 0 && std::memcmp(a.name, b.name, a.name_length) == 0) {
            ++i, ++j;
            continue;
        }
        // A file lib replaced by a directory lib has two different keys, so it gives two one-sided
        // pairs, the file first.
        const int order = compare_keys(a, b);
        if (order < 0) {
            pairs.push_back({&a, nullptr});
            ++i;
        } else if (order > 0) {
            pairs.push_back({nullptr, &b});
            ++j;
        } else {
            pairs.push_back({&a, &b});
            ++i, ++j;
        }
    }
    for (; i < before.entries.size(); ++i)
        pairs.push_back({&before.entries[i], nullptr});
    for (; j < after.entries.size(); ++j)
        pairs.push_back({nullptr, &after.entries[j]});

    for (const pair& p : pairs) {
        if (predicate && !predicate(path.view(), p.old_entry, p.new_entry))
            continue;
        if (!p.old_entry) {
            TRY(report_added_subtree(store, cache, attributes, path, *p.new_entry, predicate, cancel, out));
            continue;
        }
        if (!p.new_entry) {
            TRY(report_deleted_subtree(store, cache, attributes, path, *p.old_entry, predicate, cancel, out));
            continue;
        }
        const uint16_t old_mode = p.old_entry->mode;
        const uint16_t new_mode = p.new_entry->mode;
        if (old_mode == git_mode::directory && new_mode == git_mode::directory) {
            path_scope scope(path, p.old_entry->name_view());
            TRY(diff_trees(store, cache, attributes, path, p.old_entry->object(), p.new_entry->object(),
                           predicate, cancel, out));
        } else if ((is_regular(old_mode) && is_regular(new_mode)) ||
                   (old_mode == git_mode::submodule && new_mode == git_mode::submodule)) {
            // Equal keys mean equal names here, so the old entry's name serves for both sides.
            const size_t size = path.size();
            path.append(p.old_entry->name_view());
            const substring full = path.view();
            out.push_back(make_diff_summary_entry(full, p.old_entry->object(), old_mode, full,
                                                  p.new_entry->object(), new_mode,
                                                  diff_entry_encoding(attributes, full)));
            path.resize(size);
        } else {
            // Reached when the kind changes, such as a file that becomes a link, and also when a
            // link gets a new target, since is_regular excludes links. The path is then listed
            // twice, deletion first.
            TRY(report_deleted_subtree(store, cache, attributes, path, *p.old_entry, predicate, cancel, out));
            TRY(report_added_subtree(store, cache, attributes, path, *p.new_entry, predicate, cancel, out));
        }
    }
    return {};
}

// The path buffer is the prefix of the listed names and, unless empty, must end with a slash. A
// zero tree id adds nothing.
result<void> list_tree_as_added(object_store& store, object_cache* cache, const attribute_store* attributes,
                                inline_buffer& path, const object_id& tree, cancel_flag* cancel,
                                std::vector<diff_summary_entry>& out) {
    loaded_tree loaded;
    TRY(load_tree(store, cache, tree, loaded));
    for (const tree_entry& entry : loaded.entries)
        TRY(report_added_subtree(store, cache, attributes, path, entry, diff_entry_predicate(), cancel, out));
    return {};
}

// The keep argument gives the caller a share in the commit's bytes, so they last beyond this call.
result<commit> read_parsed_commit(object_store& store, object_cache* cache, const object_id& id,
                                  SP<const buffer>& keep) {
    object_data found = TRY(read_object_of_type(store, id, object_type::commit, cache, size_limit::object));
    keep = found.content;
    commit parsed = parse_stored_commit(store, id, keep->bytes());
    if (!parsed.valid)
        return ::error(error_kind::malformed, "Invalid commit " + to_hex(id));
    return parsed;
}

result<std::vector<diff_summary_entry>> diff_commit_to_first_parent(object_store& store, object_cache* cache,
                                                                    const attribute_store* attributes,
                                                                    const object_id& id) {
    SP<const buffer> child_bytes, parent_bytes;
    const commit child = TRY(read_parsed_commit(store, cache, id, child_bytes));
    std::vector<diff_summary_entry> out;
    // A root commit gives an empty list rather than its files as additions. For a merge, parents
    // after the first play no part.
    if (child.parent_count() == 0)
        return out;
    const commit parent = TRY(read_parsed_commit(store, cache, child.parent(0), parent_bytes));
    inline_buffer path;
    const uint8_t never = 0;
    TRY(diff_trees(store, cache, attributes, path, parent.tree, child.tree, diff_entry_predicate(), &never,
                   out));
    return out;
}

// Descends one folder per round and moves tree along: for "src/a.c" the first round sets tree to
// the id of src and consumed to 4, and the second looks up a.c there. On success tree is the
// folder that holds the file. A zero id means that there is no such regular file or that the
// search was cancelled; tree may have moved by then.
result<object_id> find_path_in_tree(object_store& store, object_cache* cache, substring path, object_id& tree,
                                    cancel_flag* cancel) {
    size_t consumed = 0;
    for (;;) {
        loaded_tree loaded;
        TRY(load_tree(store, cache, tree, loaded));
        const substring rest(path.begin + consumed, path.end);
        const char* slash = static_cast<const char*>(std::memchr(rest.begin, '/', rest.length()));
        const substring component(rest.begin, slash ? slash : rest.end);
        const tree_entry* match = nullptr;
        for (const tree_entry& entry : loaded.entries) {
            if (entry.name_view() == component) {
                match = &entry;
                break;
            }
        }
        if (!match)
            return object_id();
        if (!slash)
            return is_regular(match->mode) ? match->object()
                                           : object_id(); // not a directory, link or submodule
        if (match->mode != git_mode::directory)
            return object_id(); // a file cannot have a path below it
        consumed += component.length() + 1;
        tree = match->object();
        if (cancelled(cancel))
            return object_id();
    }
}

namespace {

// Whether the path lies below one of the folders (sorted; the empty path is the top).
bool in_any_folder(const std::vector<std::string>& folders, substring path) {
    if (folders.empty())
        return false;
    // The empty path sorts first, so a look at the front is enough.
    if (folders.front().empty())
        return true;
    // Tests the folders above the path from the top down: for "a/b/c" first "a", then "a/b", but
    // not the path itself.
    for (const char* slash = path.begin;
         (slash = static_cast<const char*>(std::memchr(slash, '/', static_cast<size_t>(path.end - slash))));
         ++slash) {
        const std::string_view folder(path.begin, static_cast<size_t>(slash - path.begin));
        if (std::binary_search(folders.begin(), folders.end(), folder,
                               [](std::string_view a, std::string_view b) { return a < b; }))
            return true;
    }
    return false;
}

} // namespace

// Reports deletions and changes while walking the tree, then additions from the index slots. Paths
// in a conflict stage are left out of both passes. When cached_trees is given, a folder whose id
// agrees with it is not read, so it must hold only ids that still match the index entries below
// their folders.
result<void> diff_tree_to_index(std::vector<diff_summary_entry>& out, object_store& store,
                                object_cache* cache, const attribute_store* attributes,
                                const index_path_table& index, const object_id& root,
                                const cached_tree_table* cached_trees) {
    std::vector<bool> covered(index.slots.size(), false);
    // Folders not read because the index records the same tree: every entry below them matches.
    std::vector<std::string> unchanged_folders;
    struct work {
        object_id tree;
        std::string path;
    };
    std::vector<work> stack{{root, std::string()}};
    std::string full;
    while (!stack.empty()) {
        const work item = std::move(stack.back());
        stack.pop_back();
        if (cached_trees && !object_id_is_zero(item.tree)) {
            const auto known = cached_trees->find(item.path);
            if (known != cached_trees->end() && known->second == item.tree) {
                // The entries below never get their covered flag and would otherwise be listed as
                // additions. If the root itself matches, its empty path stands for the whole
                // index.
                unchanged_folders.push_back(item.path);
                continue;
            }
        }
        loaded_tree loaded;
        TRY(load_tree(store, cache, item.tree, loaded));
        const std::string prefix = item.path.empty() ? std::string() : item.path + "/";
        const size_t pushed_from = stack.size();
        for (const tree_entry& entry : loaded.entries) {
            full.assign(prefix);
            full.append(entry.name, entry.name_length);
            if (entry.mode == git_mode::directory) {
                stack.push_back({entry.object(), full});
                continue;
            }
            const substring name(full.data(), full.size());
            const int64_t slot = find_index_slot(index, name);
            if (slot < 0) {
                out.push_back(make_diff_summary_entry(name, entry.object(), entry.mode, substring(),
                                                      object_id(), 0, diff_entry_encoding(attributes, name)));
                continue;
            }
            const index_entry& staged = *index.slots[slot];
            // The slot stays uncovered, but the second pass skips it by its stage as well.
            if (staged.stage() != 0)
                continue;
            if (staged.mode != entry.mode || staged.id != entry.object())
                out.push_back(make_diff_summary_entry(name, entry.object(), entry.mode, name, staged.id,
                                                      static_cast<uint16_t>(staged.mode),
                                                      diff_entry_encoding(attributes, name)));
            // Set for changed entries too, which would otherwise be listed again as additions.
            covered[slot] = true;
        }
        // Folders pushed as a, b, c become c, b, a, so a is popped first and the walk keeps the
        // tree's order.
        std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(pushed_from), stack.end());
    }
    // The binary search in in_any_folder needs this order.
    std::sort(unchanged_folders.begin(), unchanged_folders.end());
    for (size_t slot = 0; slot < index.slots.size(); ++slot) {
        const index_entry* staged = index.slots[slot];
        if (!staged || covered[slot] || staged->stage() != 0 || is_intent_to_add(*staged) ||
            in_any_folder(unchanged_folders, staged->name_view()))
            continue;
        const substring name = staged->name_view();
        out.push_back(make_diff_summary_entry(substring(), object_id(), 0, name, staged->id,
                                              static_cast<uint16_t>(staged->mode),
                                              diff_entry_encoding(attributes, name)));
    }
    const auto key = [](const diff_summary_entry& e) -> const std::string& {
        return e.new_path.empty() ? e.old_path : e.new_path;
    };
    // The second pass runs in hash slot order, so the list has to be sorted at the end. A deletion
    // has no new path and sorts by its old one. Entries that the caller already had in out are
    // sorted along with the rest.
    std::sort(out.begin(), out.end(),
              [&](const diff_summary_entry& a, const diff_summary_entry& b) { return key(a) < key(b); });
    return {};
}

} // namespace ostrel
