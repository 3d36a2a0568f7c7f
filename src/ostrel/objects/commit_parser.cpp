// Commit parsing: header lines with continuation lines, then the message.
#include "ostrel/objects/commit_parser.h"

#include "ostrel/objects/object_header_lines.h"

#include <algorithm>

namespace ostrel {

// Turns a commit object's bytes into text views and a list of parent ids. parse_commit takes the
// header lines one by one, then the rest as the message, and sets `valid` last, so callers must
// test it first. Parents go through add_parent, which moves them from the inline pair to a heap
// array at the third. That array has a single owner, so copying is written out here and adds the
// parents again one by one.
commit::commit(const commit& other)
    : valid(other.valid), tree(other.tree), author(other.author), committer(other.committer),
      signature(other.signature), encoding(other.encoding), message(other.message) {
    for (uint64_t i = 0; i < other.parent_count_; ++i)
        add_parent(other.parent(i));
}

commit& commit::operator=(const commit& other) {
    if (this != &other) {
        // The copy is finished before anything here changes, so a failed allocation leaves this
        // commit intact.
        commit copy(other);
        *this = std::move(copy);
    }
    return *this;
}

void commit::add_parent(const object_id& id) {
    if (parent_count_ < 2 && !heap_) {
        inline_parents_[parent_count_++] = id;
        return;
    }
    if (!heap_ || parent_count_ == heap_capacity_) {
        // The third parent allocates 4 slots, the fifth 8.
        const uint64_t capacity = heap_capacity_ ? heap_capacity_ * 2 : 4;
        std::unique_ptr<object_id[]> grown(new object_id[capacity]);
        // parent() still reads the old storage here, inline or heap, so heap_ must not be replaced
        // before this loop ends.
        for (uint64_t i = 0; i < parent_count_; ++i)
            grown[i] = parent(i);
        heap_ = std::move(grown);
        heap_capacity_ = capacity;
    }
    heap_[parent_count_++] = id;
}

void commit::clear_parents() {
    // parent() and add_parent choose the storage by heap_, so dropping it makes the inline pair
    // current again.
    heap_.reset();
    heap_capacity_ = 0;
    parent_count_ = 0;
}

commit parse_commit(substring content) {
    commit result;
    header_line_reader reader(content, true);
    bool have_tree = false, have_author = false, have_committer = false, have_signature = false,
         have_encoding = false;
    header_line line;
    while (reader.next(line)) {
        if (line.key == substring("tree")) {
            // The first line of a key wins, even if its value is empty, which is why flags are
            // kept instead of testing the field.
            if (!have_tree)
                result.tree = object_id_from_hex(line.value.begin, line.value.end);
            have_tree = true;
        } else if (line.key == substring("parent")) {
            result.add_parent(object_id_from_hex(line.value.begin, line.value.end));
        } else if (line.key == substring("author")) {
            if (!have_author)
                result.author = line.value;
            have_author = true;
        } else if (line.key == substring("committer")) {
            if (!have_committer)
                result.committer = line.value;
            have_committer = true;
        } else if (line.key == substring("gpgsig")) {
            if (!have_signature)
                result.signature = line.value;
            have_signature = true;
        } else if (line.key == substring("encoding")) {
            if (!have_encoding)
                result.encoding = line.value;
            have_encoding = true;
        }
    }
    // Fields read before the failure stay filled, but `valid` is still false and the message
    // empty.
    if (reader.failed())
        return result;
    result.message = reader.rest();
    result.valid = true;
    return result;
}

// Text of only blanks gives an empty view. "\n Fix\r\nbody" gives "Fix\r".
substring first_line(substring text) {
    const char* p = text.begin;
    while (p < text.end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n'))
        ++p;
    const char* end = std::find(p, text.end, '\n');
    return substring(p, end);
}

} // namespace ostrel
