// Object content buffers and type names.
#include "ostrel/objects/object_data.h"

#include <new>

namespace ostrel {

const char* object_type_name(object_type type) {
    switch (type) {
    case object_type::commit:
        return "commit";
    case object_type::tree:
        return "tree";
    case object_type::blob:
        return "blob";
    case object_type::tag:
        return "tag";
    case object_type::none:
        break;
    }
    return "none";
}

SP<buffer> buffer::create(uint64_t size) {
    if (size > UINT64_MAX - sizeof(buffer) || size > SIZE_MAX - sizeof(buffer))
        return nullptr;
    // The header and the bytes in one allocation; a failed allocation of a huge object is an
    // error for the caller to report, never an exception.
    void* block = ::operator new(sizeof(buffer) + static_cast<size_t>(size), std::nothrow);
    if (!block)
        return nullptr;
    return SP<buffer>(new (block) buffer(size));
}

} // namespace ostrel
