// The compact value tree of property-list files: strings and keys live in a plist_document (an
// arena and a name table), dict keys are interned names compared by identity.
#pragma once

#include "core/memory/memory_arena.h"
#include "core/text/substring.h"
#include "text/scopes/names/scope_name_table.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

class log_stream;
class value;

// The process-wide table every document starts from; created on first use.
name_table& global_name_table();

class plist_dict;
struct plist_value;

enum class plist_kind : int32_t { none = 0, array = 1, dict = 2, string = 3, integer = 4, boolean = 5 };

// Open addressing over the keys' identity; slot 0 is free and 1 a removed entry.
class plist_dict {
public:
    struct node;

    plist_dict() = default;
    plist_dict(const plist_dict& other);
    plist_dict& operator=(const plist_dict& other);
    plist_dict(plist_dict&& other) noexcept;
    plist_dict& operator=(plist_dict&& other) noexcept;
    ~plist_dict();

    // Null when absent.
    const plist_value* find(const interned_name* key) const;
    plist_value* find(const interned_name* key);
    // The member for key, added with a none value when absent; `added` tells which.
    plist_value& insert(const interned_name* key, bool& added);
    bool erase(const interned_name* key);
    // Sizes an empty table for a known count.
    void reserve(uint32_t count);

    uint32_t size() const { return entries_; }
    uint32_t capacity() const { return capacity_; }
    // Slot order; f(key, value).
    template <class F>
    void for_each(F&& f) const;

private:
    uint32_t find_slot(const interned_name* key) const;
    void rehash(uint32_t capacity);
    void free_nodes();

    node** slots_ = nullptr;
    uint32_t capacity_ = 0;
    uint32_t entries_ = 0;
    uint32_t removed_ = 0;
};

struct plist_value {
    // The alternative's index is the kind number.
    std::variant<std::monostate, std::vector<plist_value>, plist_dict, substring, int32_t, bool> payload;

    plist_kind kind() const { return static_cast<plist_kind>(payload.index()); }
};

struct plist_dict::node {
    const interned_name* key;
    plist_value v;
};

template <class F>
void plist_dict::for_each(F&& f) const {
    for (uint32_t i = 0; i < capacity_; ++i) {
        node* n = slots_[i];
        if (reinterpret_cast<uintptr_t>(n) > 1)
            f(n->key, n->v);
    }
}

// Owns the bytes of every string and key read into it; must outlive those values.
class plist_document {
public:
    plist_document();
    plist_document(const plist_document&) = delete;
    plist_document& operator=(const plist_document&) = delete;

    static void init(plist_document& document);
    // Frees the arena and starts again from the global name table.
    static void reset(plist_document& document);

    memory_arena arena;
    name_table names;
};

// Names interned once into the global table, so that a key read from any document with one of
// these texts is the very same entry.
namespace plist_keys {
extern const interned_name* const name;
extern const interned_name* const value;
extern const interned_name* const scope;
extern const interned_name* const content;
extern const interned_name* const tabTrigger;
extern const interned_name* const match;
extern const interned_name* const include;
extern const interned_name* const begin;
extern const interned_name* const end;
extern const interned_name* const excludeTrailingNewlines;
extern const interned_name* const patterns;
extern const interned_name* const applyEndPatternLast;
extern const interned_name* const captures;
extern const interned_name* const beginCaptures;
extern const interned_name* const endCaptures;
extern const interned_name* const contentName;
extern const interned_name* const fileTypes;
extern const interned_name* const repository;
extern const interned_name* const scopeName;
extern const interned_name* const firstLineMatch;
extern const interned_name* const foldingStartMarker;
extern const interned_name* const foldingStopMarker;
extern const interned_name* const settings;
extern const interned_name* const hidden;
} // namespace plist_keys

// Typed access; each throws ParseException with the message alone.
const plist_dict& plist_as_dict(const plist_value& v);
const std::vector<plist_value>& plist_as_array(const plist_value& v);
substring plist_as_string(const plist_value& v);
substring plist_required_string(const plist_dict& dict, const interned_name* key);
// Empty when the key is absent.
substring plist_find_string(const plist_dict& dict, const interned_name* key);
std::string plist_find_string_copy(const plist_dict& dict, const interned_name* key);

value plist_to_value(const plist_value& v);
// Writes the converted value as readable text into a log line.
void plist_write_log(log_stream& log, const plist_value& v);
