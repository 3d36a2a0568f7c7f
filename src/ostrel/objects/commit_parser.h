// Commit objects: the header lines the program uses and the message, as views into the object.
#pragma once

#include "core/text/substring.h"
#include "ostrel/objects/object_id.h"

#include <cstdint>
#include <memory>

namespace ostrel {

// Every text field views the parsed bytes: keep the object's buffer alive while using it.
// Absent fields are empty views.
class commit {
public:
    commit() = default;
    commit(const commit& other);
    commit& operator=(const commit& other);
    commit(commit&&) noexcept = default;
    commit& operator=(commit&&) noexcept = default;

    bool valid = false;
    object_id tree; // zero when the commit has no usable tree line
    substring author;
    substring committer;
    substring signature; // the first gpgsig value with its continuation lines
    substring encoding;  // the first "encoding" value: what the message bytes are in (UTF-8 when absent)
    substring message;   // after the empty line that ends the header, untrimmed

    uint64_t parent_count() const { return parent_count_; }
    const object_id& parent(uint64_t i) const { return heap_ ? heap_[i] : inline_parents_[i]; }
    void add_parent(const object_id& id);
    // A shallow clone's boundary commit is read as if it named none.
    void clear_parents();

private:
    // Nearly every commit has one or two parents: those stay inline. From the third on, all of
    // them live in a heap array.
    object_id inline_parents_[2];
    std::unique_ptr<object_id[]> heap_;
    uint64_t parent_count_ = 0;
    uint64_t heap_capacity_ = 0;
};

commit parse_commit(substring content);

// The first line of a message after leading blanks and line breaks (a CR before its LF stays).
substring first_line(substring text);

} // namespace ostrel
