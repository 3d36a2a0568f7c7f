// The cached-tree extension: records in pre-order, each a NUL-terminated name relative to its
// parent, the entry count ("-1" when no longer valid), a space, the subtree count, a line feed,
// and the tree id when valid.
#include "ostrel/index/cached_trees.h"
#include "ostrel/objects/big_endian.h"

#include <cstring>
#include <utility>
#include <vector>

namespace ostrel {

namespace {

// A decimal number ending at `stop`; false when there is none or it is absurdly large.
bool read_number(const uint8_t*& p, const uint8_t* end, char stop, int64_t& value) {
    bool negative = false;
    if (p < end && *p == '-') {
        negative = true;
        ++p;
    }
    const uint8_t* digits = p;
    value = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p) {
        if (p - digits >= 10)
            return false;
        value = value * 10 + (*p - '0');
    }
    if (p == digits || p == end || *p != stop)
        return false;
    ++p;
    if (negative)
        value = -value;
    return true;
}

bool parse(const uint8_t* p, const uint8_t* end, cached_tree_table& out) {
    struct open_folder {
        std::string path;
        int64_t children_left;
    };
    std::vector<open_folder> open;
    bool root = true;
    while (root || !open.empty()) {
        if (!root && open.back().children_left == 0) {
            open.pop_back();
            continue;
        }
        const uint8_t* name_end = static_cast<const uint8_t*>(std::memchr(p, 0, size_t(end - p)));
        if (!name_end)
            return false;
        std::string path;
        if (!root) {
            --open.back().children_left;
            path = open.back().path;
            if (!path.empty())
                path.push_back('/');
            path.append(reinterpret_cast<const char*>(p), size_t(name_end - p));
            if (name_end == p)
                return false;
        } else if (name_end != p) {
            return false;
        }
        root = false;
        p = name_end + 1;
        int64_t entries = 0, children = 0;
        if (!read_number(p, end, ' ', entries) || !read_number(p, end, '\n', children) || children < 0)
            return false;
        if (entries >= 0) {
            if (end - p < int64_t(object_id_size))
                return false;
            object_id id;
            std::memcpy(id.bytes.data(), p, object_id_size);
            p += object_id_size;
            out[path] = id;
        }
        open.push_back({std::move(path), children});
    }
    return p == end;
}

} // namespace

void read_cached_trees(const uint8_t* extensions, const uint8_t* end, cached_tree_table& out) {
    out.clear();
    const uint8_t* p = extensions;
    while (end - p >= 8) {
        const uint32_t size = read_be32(p + 4);
        if (uint64_t(end - p) - 8 < size)
            return;
        if (std::memcmp(p, "TREE", 4) == 0) {
            if (!parse(p + 8, p + 8 + size, out))
                out.clear();
            return;
        }
        p += 8 + size;
    }
}

} // namespace ostrel
