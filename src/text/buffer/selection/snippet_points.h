// The snippet fields a selection keeps after a snippet was inserted: points that follow the text
// and keep their identity, and fields (and their transforms) as pairs of point ids.
#pragma once

#include "text/buffer/regions/region_set.h"
#include "text/snippets/regex/utf32_regex.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct snippet_point {
    int64_t position = 0;
    uint32_t id = 0;
    // The point belongs to the current field.
    bool current = false;
    bool operator==(const snippet_point&) const = default;
};

// A mirror of a field as point ids: the target shows the source's text through the regex.
struct snippet_point_transform {
    uint32_t source_start = 0;
    uint32_t source_end = 0;
    uint32_t target_start = 0;
    uint32_t target_end = 0;
    utf32_regex pattern;
    std::u32string format;
    int32_t flags = 0;
    bool operator==(const snippet_point_transform&) const = default;
};

struct snippet_point_field {
    std::vector<std::pair<uint32_t, uint32_t>> regions;
    std::vector<snippet_point_transform> transforms;
    bool operator==(const snippet_point_field&) const = default;
};

class snippet_point_set {
public:
    // One point per position, placed after the last point not beyond the first position; ids
    // follow on from next_id. Returns the first new id.
    uint32_t add_points(const std::vector<int64_t>& positions);
    // A point at position 0 when none has the id.
    snippet_point find(uint32_t id) const;
    // Index in point order; -1 when none has the id.
    int64_t index_of(uint32_t id) const;
    region_set field_regions(const snippet_point_field& field) const;
    // delta > 0: inserted at pos; delta < 0: [pos, pos - delta] erased.
    void adjust(int64_t pos, int64_t delta, bool stay);
    void set_current(uint32_t id, bool current);
    void clear();

    std::vector<snippet_point> points;
    uint32_t next_id = 0;
    bool operator==(const snippet_point_set&) const = default;
};

class snippet_field_set {
public:
    snippet_field_set() { reset(); }

    // Both empty the current field's transforms first.
    void next();
    void prev();
    void add_region(size_t index, uint32_t start_id, uint32_t end_id);
    void add_transform(size_t index, snippet_point_transform transform);
    void reset();
    // The current field gives way to all fields of other; the index then names the first of them.
    void replace_current(const snippet_field_set& other);
    void mark_current_points(snippet_point_set& points) const;
    bool equal(const snippet_field_set& other) const {
        return fields == other.fields && current == other.current;
    }
    // Null when the index is past the fields.
    const snippet_point_field* current_field() const {
        return current < fields.size() ? &fields[current] : nullptr;
    }

    std::vector<snippet_point_field> fields;
    uint32_t current = 0;
};
