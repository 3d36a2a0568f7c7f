// Ref names and their kinds, natural ordering of ref lists, and the packed-refs and reflog
// readers (which parse text the caller has read).
#pragma once

#include "core/text/substring.h"
#include "ostrel/objects/object_id.h"

#include <cstdint>
#include <string>
#include <vector>

struct atom;
class atom_table;

namespace ostrel {

enum class ref_kind : int32_t {
    local_branch = 0,  // refs/heads/
    remote_branch = 1, // refs/remotes/
    tag = 2,           // refs/tags/
    stash = 3,         // refs/stash
    other = 4,         // the short name is the whole name
};

struct owning_parsed_ref;

// The short name views the full name that was parsed.
struct parsed_ref {
    ref_kind kind = ref_kind::other;
    substring name;

    // The prefix of the kind and the short name; empty for kind other.
    std::string full_name() const;
    owning_parsed_ref to_owning() const;
};

struct owning_parsed_ref {
    ref_kind kind = ref_kind::other;
    std::string name;

    std::string full_name() const;
};

// name views an atom's bytes: valid as long as the atom table that interned it.
struct ref_entry {
    substring name;
    object_id id;
};

// Each list keeps the order of the file.
struct packed_refs {
    std::vector<ref_entry> remote_branches;
    std::vector<ref_entry> local_branches;
    std::vector<ref_entry> tags;
};

struct reflog_entry {
    object_id old_id;
    object_id new_id;
    const atom* name = nullptr;
    const atom* email = nullptr;
    int64_t time = 0;
    int16_t tz_offset = 0; // minutes
    std::string message;
};

parsed_ref parse_ref(substring full_name);

// Equal for a parsed ref and its owning copy.
uint64_t hash_parsed_ref(const parsed_ref& ref);
uint64_t hash_owning_parsed_ref(const owning_parsed_ref& ref);

// Natural order of the names, then the id bytes.
bool ref_less(const ref_entry& a, const ref_entry& b);
// Same name bytes and same id.
bool ref_entry_equal(const ref_entry& a, const ref_entry& b);

// Whether git's ref-name rules allow the full name: no empty or dot-led component, no "..",
// "@{", control bytes, blanks or any of ~^:?*[\, no component ending in ".lock", no trailing
// '/' or '.', and not "@".
bool is_valid_ref_name(substring name);

// Lines git would not read as a ref (an id that is not 40 hexadecimal digits, a name git's
// rules refuse, such as one holding a CR) are skipped; reading stops at an empty line.
packed_refs parse_packed_refs(substring text, atom_table& names);

// All or nothing: one malformed line gives an empty list. Oldest entry first.
std::vector<reflog_entry> parse_reflog(substring text, atom_table& names);

// Forty hexadecimal digits as an id; one invalid digit gives the zero id.
object_id parse_hex_id(const char* digits);

} // namespace ostrel
