// Snippet points following edits, and the navigation state of snippet fields.
#include "text/buffer/selection/snippet_points.h"

#include <algorithm>

// Gives the new points consecutive ids and returns the first: with next_id at 4, three positions
// get 4, 5 and 6. An empty list uses up no id.
uint32_t snippet_point_set::add_points(const std::vector<int64_t>& positions) {
    const uint32_t first = next_id;
    if (positions.empty())
        return first;
    // The new points go in as one block, placed by the first position alone, behind points already
    // at that position.
    auto at = std::upper_bound(points.begin(), points.end(), positions[0],
                               [](int64_t p, const snippet_point& point) { return p < point.position; });
    std::vector<snippet_point> added;
    for (size_t i = 0; i < positions.size(); ++i)
        added.push_back(snippet_point{positions[i], next_id + uint32_t(i), false});
    points.insert(at, added.begin(), added.end());
    next_id += uint32_t(positions.size());
    return first;
}

snippet_point snippet_point_set::find(uint32_t id) const {
    for (const snippet_point& point : points)
        if (point.id == id)
            return point;
    // An unknown id gives a default point; index_of reports the same case as -1.
    return snippet_point{};
}

int64_t snippet_point_set::index_of(uint32_t id) const {
    for (size_t i = 0; i < points.size(); ++i)
        if (points[i].id == id)
            return int64_t(i);
    return -1;
}

// Looks the ids up anew on each call, so the result follows earlier edits. Overlapping regions
// merge, so there may be fewer than the field lists.
region_set snippet_point_set::field_regions(const snippet_point_field& field) const {
    region_set out;
    for (const auto& [start, end] : field.regions)
        region_set_add(out, text_region{find(start).position, find(end).position, -1.0});
    return out;
}

void snippet_point_set::adjust(int64_t pos, int64_t delta, bool stay) {
    if (delta == 0)
        return;
    if (delta < 0) {
        for (snippet_point& point : points) {
            if (point.position <= pos)
                continue;
            // Erasing 3 characters at 4 (delta -3) takes 5 and 7 to 4, and 9 to 6.
            point.position = point.position < pos - delta ? pos : point.position + delta;
        }
        return;
    }
    // Among points at pos, list order decides. If the second of three is current, an insertion
    // leaves the first in place and moves the other two; moving only the current one would put it
    // past its successor. With stay, none of them moves.
    bool moving = false;
    for (snippet_point& point : points) {
        if (point.position < pos)
            continue;
        if (point.position > pos) {
            point.position += delta;
            continue;
        }
        // At pos: from the first current point on, everything moves.
        if (!stay && point.current)
            moving = true;
        if (moving)
            point.position += delta;
    }
}

void snippet_point_set::set_current(uint32_t id, bool current) {
    for (snippet_point& point : points)
        if (point.id == id)
            point.current = current;
}

void snippet_point_set::clear() {
    points.clear();
    // Ids start over, so ids still held by fields would come to name new points.
    next_id = 0;
}

// The field being left loses its transforms, so coming back does not restore them. The check
// allows for current lying past the last field.
void snippet_field_set::next() {
    if (current < fields.size())
        fields[current].transforms.clear();
    ++current;
}

void snippet_field_set::prev() {
    if (current < fields.size())
        fields[current].transforms.clear();
    --current;
}

void snippet_field_set::add_region(size_t index, uint32_t start_id, uint32_t end_id) {
    // Adding at index 3 to a single field makes four, those between being empty.
    if (fields.size() < index + 1)
        fields.resize(index + 1);
    fields[index].regions.emplace_back(start_id, end_id);
}

void snippet_field_set::add_transform(size_t index, snippet_point_transform transform) {
    if (fields.size() < index + 1)
        fields.resize(index + 1);
    fields[index].transforms.push_back(std::move(transform));
}

void snippet_field_set::reset() {
    // One empty field remains, not none, so index 0 is valid.
    fields.assign(1, snippet_point_field{});
    current = 0;
}

void snippet_field_set::replace_current(const snippet_field_set& other) {
    if (current < fields.size())
        fields.erase(fields.begin() + current);
    // Fields A, B, C with current at B, replaced by X, Y, become A, X, Y, C, and current now names
    // X. If current lies past the end, nothing is erased and the new fields go last.
    const size_t at = std::min<size_t>(current, fields.size());
    fields.insert(fields.begin() + std::ptrdiff_t(at), other.fields.begin(), other.fields.end());
}

// Changing current does not touch the points, so this must run before snippet_point_set::adjust
// reads their flags. Fields that are not current write false, which clears earlier marks.
void snippet_field_set::mark_current_points(snippet_point_set& points) const {
    for (size_t i = 0; i < fields.size(); ++i) {
        const bool is_current = i == current;
        for (const auto& [start, end] : fields[i].regions) {
            points.set_current(start, is_current);
            points.set_current(end, is_current);
        }
        for (const snippet_point_transform& t : fields[i].transforms) {
            points.set_current(t.source_start, is_current);
            points.set_current(t.source_end, is_current);
        }
    }
}
