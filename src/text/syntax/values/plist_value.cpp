// The property-list value tree: dict tables, documents, the pre-interned keys, typed access.
#include "text/syntax/values/plist_value.h"

#include "core/base/log.h"
#include "core/json/json_value.h"
#include "text/syntax/errors/parse_exception.h"

#include <cstdlib>
#include <new>

namespace {

// Null, so that zeroed memory from calloc is already a table of free slots.
plist_dict::node* const free_slot = nullptr;
// Marks an erased entry. Probing must walk on past it, whereas a free slot ends the search. No
// node can have this address because nodes are aligned.
plist_dict::node* const removed_slot = reinterpret_cast<plist_dict::node*>(uintptr_t{1});

// Rules out both markers with one comparison; needed before any slot is dereferenced. for_each in
// the header repeats the same test.
bool occupied(const plist_dict::node* n) {
    return reinterpret_cast<uintptr_t>(n) > 1;
}

// Hashes the address of the interned name, not its text, so slot order can differ from run to run.
// The mixing matters because the table uses only the low bits: unmixed addresses that are
// multiples of 8 would all start at slot 0 of an 8-slot table.
uint32_t identity_hash(const interned_name* key) {
    auto bits = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(key));
    bits ^= bits >> 33;
    bits *= 0xff51afd7ed558ccdULL;
    bits ^= bits >> 33;
    return static_cast<uint32_t>(bits);
}

plist_dict::node** allocate_slots(uint32_t capacity) {
    auto** slots = static_cast<plist_dict::node**>(std::calloc(capacity, sizeof(plist_dict::node*)));
    if (!slots)
        throw std::bad_alloc();
    return slots;
}

} // namespace

// Function-local statics make the table usable from static initialisers such as the plist_keys
// below. The arena is declared first because the table is built on it and must be destroyed before
// it.
name_table& global_name_table() {
    static memory_arena arena(1024, 1024);
    static name_table table(arena);
    return table;
}

plist_dict::plist_dict(const plist_dict& other) {
    *this = other;
}

// Copies slot by slot to the same indexes, removed markers included, so the probe chains stay
// valid without rehashing. Nodes are cloned, but the keys still point to the same interned names.
plist_dict& plist_dict::operator=(const plist_dict& other) {
    if (this == &other)
        return *this;
    free_nodes();
    // An empty source has no slots to copy, and calloc for zero elements may return null, which
    // would be taken for a failed allocation.
    if (other.capacity_ == 0)
        return *this;
    slots_ = allocate_slots(other.capacity_);
    capacity_ = other.capacity_;
    for (uint32_t i = 0; i < capacity_; ++i) {
        if (occupied(other.slots_[i]))
            slots_[i] = new node{other.slots_[i]->key, other.slots_[i]->v};
        else
            slots_[i] = other.slots_[i];
    }
    entries_ = other.entries_;
    removed_ = other.removed_;
    return *this;
}

plist_dict::plist_dict(plist_dict&& other) noexcept {
    *this = std::move(other);
}

// Takes over the slot array and leaves the source as an empty table of capacity 0, which can be
// destroyed or filled again.
plist_dict& plist_dict::operator=(plist_dict&& other) noexcept {
    if (this == &other)
        return *this;
    free_nodes();
    slots_ = std::exchange(other.slots_, nullptr);
    capacity_ = std::exchange(other.capacity_, 0);
    entries_ = std::exchange(other.entries_, 0);
    removed_ = std::exchange(other.removed_, 0);
    return *this;
}

plist_dict::~plist_dict() {
    free_nodes();
}

// Deleting a node destroys its value and with it any nested dicts and arrays. The members return
// to their initial state, so the table can be reused afterwards.
void plist_dict::free_nodes() {
    for (uint32_t i = 0; i < capacity_; ++i) {
        if (occupied(slots_[i]))
            delete slots_[i];
    }
    std::free(slots_);
    slots_ = nullptr;
    capacity_ = entries_ = removed_ = 0;
}

// Returns the key's slot or, if it is absent, the slot where it should go: the first removed one
// passed, else the free one that ended the search. Needs a non-zero power-of-two capacity and at
// least one free slot, or the loop would not end.
uint32_t plist_dict::find_slot(const interned_name* key) const {
    const uint32_t mask = capacity_ - 1;
    uint32_t index = identity_hash(key) & mask;
    // The capacity is no valid index, so it stands for "no removed slot seen yet".
    uint32_t first_removed = capacity_;
    for (uint32_t step = 1;; ++step) {
        node* n = slots_[index];
        if (n == free_slot)
            return first_removed != capacity_ ? first_removed : index;
        if (n == removed_slot) {
            if (first_removed == capacity_)
                first_removed = index;
        } else if (n->key == key) {
            return index;
        }
        // The growing step reaches every slot of a power-of-two table: from 5 with capacity 8 the
        // order is 5, 6, 0, 3, 7, 4, 2, 1.
        index = (index + step) & mask;
    }
}

const plist_value* plist_dict::find(const interned_name* key) const {
    // Also covers a table without slots, where the mask would wrap and slots_ is null.
    if (entries_ == 0)
        return nullptr;
    const uint32_t mask = capacity_ - 1;
    uint32_t index = identity_hash(key) & mask;
    for (uint32_t step = 1; slots_[index] != free_slot; ++step) {
        if (occupied(slots_[index]) && slots_[index]->key == key)
            return &slots_[index]->v;
        index = (index + step) & mask;
    }
    return nullptr;
}

plist_value* plist_dict::find(const interned_name* key) {
    return const_cast<plist_value*>(static_cast<const plist_dict*>(this)->find(key));
}

// Moves the node pointers, not the nodes, so references to values stay valid when the table grows.
// Removed markers are left behind, which is why removed_ restarts at 0 while entries_ stays.
void plist_dict::rehash(uint32_t capacity) {
    node** old = slots_;
    const uint32_t old_capacity = capacity_;
    slots_ = allocate_slots(capacity);
    capacity_ = capacity;
    removed_ = 0;
    for (uint32_t i = 0; i < old_capacity; ++i) {
        if (occupied(old[i]))
            slots_[find_slot(old[i]->key)] = old[i];
    }
    std::free(old);
}

// Does nothing once slots exist, even if all entries were erased. The count is rounded up to a
// power of two for the index mask: 5 gives 8.
void plist_dict::reserve(uint32_t count) {
    if (entries_ != 0 || capacity_ != 0)
        return;
    uint32_t capacity = 1;
    while (capacity < count)
        capacity <<= 1;
    rehash(capacity);
}

// The returned reference holds until the entry is erased or the table is destroyed or assigned to,
// so a caller may fill the value while other keys are added.
plist_value& plist_dict::insert(const interned_name* key, bool& added) {
    if (plist_value* existing = find(key)) {
        added = false;
        return *existing;
    }
    // Removed slots count as load because they lengthen searches too; this keeps at least one free
    // slot. With capacity 8 and five used slots, the next new key gives 4 * 6 >= 3 * 8 and
    // rehashes. Capacity 0 passes the test as well, so the first insert allocates.
    if (4ull * (entries_ + removed_ + 1) >= 3ull * capacity_) {
        // With many removed markers a rebuild at the same size is enough: 1 entry and 4 removed in
        // 8 slots stay at 8, while 5 entries and none removed go to 16.
        uint32_t capacity = entries_ < 2 * removed_ ? capacity_ : capacity_ * 2;
        // Tables of capacity 4 or less, including a new one, go straight to 8.
        if (capacity_ * 2 < 10 && capacity < 8)
            capacity = 8;
        rehash(capacity);
    }
    // Looked up only now, since a rehash changes the indexes.
    const uint32_t index = find_slot(key);
    if (slots_[index] == removed_slot)
        --removed_;
    slots_[index] = new node{key, plist_value{}};
    ++entries_;
    added = true;
    return slots_[index]->v;
}

bool plist_dict::erase(const interned_name* key) {
    if (entries_ == 0)
        return false;
    const uint32_t index = find_slot(key);
    // For an absent key find_slot gives an insertion slot, which may hold a marker, so occupancy
    // is tested before the key is read.
    if (!occupied(slots_[index]) || slots_[index]->key != key)
        return false;
    delete slots_[index];
    // Marking the slot free instead would cut the probe chain and hide keys placed further along
    // it.
    slots_[index] = removed_slot;
    --entries_;
    ++removed_;
    return true;
}

// The name table takes the arena, so the arena must stay declared before it in the class.
plist_document::plist_document() : arena(16 * 1024, 64 * 1024), names(global_name_table(), arena) {}

void plist_document::init(plist_document& document) {
    reset(document);
}

// Values and keys read into the document earlier must not be used after this, as their bytes lived
// in the arena.
void plist_document::reset(plist_document& document) {
    document.arena.clear();
    document.names.copy(global_name_table());
}

namespace plist_keys {
// clang-format off
const interned_name* const name = global_name_table().intern("name");
// Each key also needs its extern declaration in the header: a const at namespace scope is
// otherwise local to its source file. Static initialisers in other source files may run before
// these and would still see null.
const interned_name* const value = global_name_table().intern("value");
const interned_name* const scope = global_name_table().intern("scope");
const interned_name* const content = global_name_table().intern("content");
const interned_name* const tabTrigger = global_name_table().intern("tabTrigger");
const interned_name* const match = global_name_table().intern("match");
const interned_name* const include = global_name_table().intern("include");
const interned_name* const begin = global_name_table().intern("begin");
const interned_name* const end = global_name_table().intern("end");
const interned_name* const excludeTrailingNewlines = global_name_table().intern("excludeTrailingNewlines");
const interned_name* const patterns = global_name_table().intern("patterns");
const interned_name* const applyEndPatternLast = global_name_table().intern("applyEndPatternLast");
const interned_name* const captures = global_name_table().intern("captures");
const interned_name* const beginCaptures = global_name_table().intern("beginCaptures");
const interned_name* const endCaptures = global_name_table().intern("endCaptures");
const interned_name* const contentName = global_name_table().intern("contentName");
const interned_name* const fileTypes = global_name_table().intern("fileTypes");
const interned_name* const repository = global_name_table().intern("repository");
const interned_name* const scopeName = global_name_table().intern("scopeName");
const interned_name* const firstLineMatch = global_name_table().intern("firstLineMatch");
const interned_name* const foldingStartMarker = global_name_table().intern("foldingStartMarker");
const interned_name* const foldingStopMarker = global_name_table().intern("foldingStopMarker");
const interned_name* const settings = global_name_table().intern("settings");
const interned_name* const hidden = global_name_table().intern("hidden");
// clang-format on
} // namespace plist_keys

// The reference points into v and lasts no longer than its payload.
const plist_dict& plist_as_dict(const plist_value& v) {
    if (v.kind() != plist_kind::dict)
        throw ParseException("Expected dictionary");
    return std::get<plist_dict>(v.payload);
}

const std::vector<plist_value>& plist_as_array(const plist_value& v) {
    if (v.kind() != plist_kind::array)
        throw ParseException("Expected array");
    return std::get<std::vector<plist_value>>(v.payload);
}

substring plist_as_string(const plist_value& v) {
    if (v.kind() != plist_kind::string)
        throw ParseException("Expected string");
    return std::get<substring>(v.payload);
}

namespace {

// Unlike plist_as_string, names the key in the error, so a bad member can be found in the file.
substring member_string(const plist_value& member, const interned_name* key) {
    if (member.kind() != plist_kind::string)
        throw ParseException("Wrong type for key " + key->text().to_string() + " expected string");
    return std::get<substring>(member.payload);
}

} // namespace

substring plist_required_string(const plist_dict& dict, const interned_name* key) {
    const plist_value* member = dict.find(key);
    if (!member)
        throw ParseException("Expected key " + key->text().to_string());
    return member_string(*member, key);
}

// Only absence gives an empty result; a member of another type still throws. An absent key and an
// empty string look the same to the caller.
substring plist_find_string(const plist_dict& dict, const interned_name* key) {
    const plist_value* member = dict.find(key);
    if (!member)
        return {};
    return member_string(*member, key);
}

// The copy owns its bytes and may outlive the document.
std::string plist_find_string_copy(const plist_dict& dict, const interned_name* key) {
    return plist_find_string(dict, key).to_string();
}

// Builds an independent deep copy, recursing once per nesting level; keys and strings become owned
// text.
value plist_to_value(const plist_value& v) {
    switch (v.kind()) {
    case plist_kind::array: {
        const auto& elements = std::get<std::vector<plist_value>>(v.payload);
        value::array out;
        out.reserve(elements.size());
        for (const plist_value& element : elements)
            out.push_back(plist_to_value(element));
        return value(std::move(out));
    }
    case plist_kind::dict: {
        value::object out;
        std::get<plist_dict>(v.payload).for_each([&](const interned_name* key, const plist_value& member) {
            out.insert_or_assign(key->text().to_string(), plist_to_value(member));
        });
        return value(std::move(out));
    }
    case plist_kind::string:
        return value(std::get<substring>(v.payload).to_string());
    case plist_kind::integer:
        return value(static_cast<int64_t>(std::get<int32_t>(v.payload)));
    case plist_kind::boolean:
        return value(std::get<bool>(v.payload));
    case plist_kind::none:
        return value();
    }
    // Reached only by a kind outside the enumerators, such as the -1 that kind() yields for a
    // variant left without a value by an exception.
    log_stream(__func__, __FILE__, __LINE__) << "unknown plist value!";
    return value();
}

// Converts the whole tree before writing, so the cost grows with the size of the value.
void plist_write_log(log_stream& log, const plist_value& v) {
    plist_to_value(v).write_text(log.stream());
}
