// The browse page's hash containers: the core's open-addressing table with removal, keyed by
// refs (name and kind) or by commit ids.
#pragma once

#include "core/memory/open_hash_table.h"
#include "ostrel/objects/object_id.h"
#include "ostrel/refs/refs.h"

#include <cstdint>
#include <cstring>

// Refs hash by name and kind; a parsed ref finds its owning copy.
struct ref_key_traits {
    static uint64_t hash(const ostrel::owning_parsed_ref& key) { return ostrel::hash_owning_parsed_ref(key); }
    static uint64_t hash(const ostrel::parsed_ref& key) { return ostrel::hash_parsed_ref(key); }
    static bool equal(const ostrel::owning_parsed_ref& stored, const ostrel::owning_parsed_ref& key) {
        return stored.kind == key.kind && stored.name == key.name;
    }
    static bool equal(const ostrel::owning_parsed_ref& stored, const ostrel::parsed_ref& key) {
        return stored.kind == key.kind && substring(stored.name) == key.name;
    }
    static ostrel::owning_parsed_ref make_key(const ostrel::owning_parsed_ref& key) { return key; }
    static ostrel::owning_parsed_ref make_key(ostrel::owning_parsed_ref&& key) { return std::move(key); }
    static ostrel::owning_parsed_ref make_key(const ostrel::parsed_ref& key) { return key.to_owning(); }
};

// Commit ids are already uniform: their first eight bytes are the hash.
struct commit_id_key_traits {
    static uint64_t hash(const ostrel::object_id& key) {
        uint64_t h = 0;
        std::memcpy(&h, key.bytes.data(), sizeof h);
        return h;
    }
    static bool equal(const ostrel::object_id& stored, const ostrel::object_id& key) { return stored == key; }
    static ostrel::object_id make_key(const ostrel::object_id& key) { return key; }
};

// Ref → hidden flag.
using ref_hash_set = removable_hash_table<ostrel::owning_parsed_ref, bool, ref_key_traits>;
template <class Value>
using commit_id_map = removable_hash_table<ostrel::object_id, Value, commit_id_key_traits>;
