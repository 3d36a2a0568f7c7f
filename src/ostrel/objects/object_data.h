// What an object read yields: the object's type and its content in a shared, immutable buffer.
#pragma once

#include "core/memory/ref_counted.h"
#include "core/text/substring.h"

#include <cstdint>

namespace ostrel {

// Git's own numbers for the four kinds of object.
enum class object_type : int32_t {
    none = 0,
    commit = 1,
    tree = 2,
    blob = 3,
    tag = 4,
};

// "commit", "tree", "blob", "tag"; "none" for anything else.
const char* object_type_name(object_type type);

// One block of object content. Never changed once handed out, so any number of threads may read
// it; records parsed from it hold views into it and must not outlive it.
class buffer final : public ref_counted {
public:
    // Null when the memory cannot be had.
    static SP<buffer> create(uint64_t size);
    static void operator delete(void* block) { ::operator delete(block); }

    const uint8_t* data() const { return reinterpret_cast<const uint8_t*>(this + 1); }
    uint8_t* mutable_data() { return reinterpret_cast<uint8_t*>(this + 1); }
    uint64_t size() const { return size_; }
    uint64_t capacity() const { return capacity_; }
    substring bytes() const {
        const char* first = reinterpret_cast<const char*>(data());
        return substring(first, first + size_);
    }

private:
    explicit buffer(uint64_t size) : size_(size), capacity_(size) {}

    uint64_t size_;
    uint64_t capacity_;
};

struct object_data {
    object_type type = object_type::none;
    SP<const buffer> content; // without git's header
};

} // namespace ostrel
