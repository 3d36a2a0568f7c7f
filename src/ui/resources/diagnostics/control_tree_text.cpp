// Writing the control-tree dump.
#include "ui/resources/diagnostics/control_tree_text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <vector>

#include "core/json/json_value.h"
#include "render/texture/texture_cache.h"
#include "ui/controls/registry/control_class_info.h"
#include "ui/controls/tree/control.h"
#include "ui/resources/theme/compile/theme_attribute_table.h"

namespace {

// The table stores masks, not bit numbers, so bit 3 is looked up as 8.
const char* attribute_name(int bit) {
    const uint64_t mask = uint64_t(1) << bit;
    for (const theme_attribute_name& entry : theme_attribute_names())
        if (entry.bit == mask)
            return entry.name;
    return "unknown";
}

// Writes the brackets with a trailing space, or nothing at all when no bit other than 0 is set, so
// the position can follow directly on the same line.
void write_attributes(std::ostream& out, uint64_t attributes) {
    // Bit 0 (hover) follows the pointer around and would only make dumps differ by where one clicked.
    if ((attributes & ~uint64_t(1)) == 0)
        return;
    out << "[";
    bool first = true;
    for (int bit = 1; bit < 64; ++bit) {
        if (!(attributes & (uint64_t(1) << bit)))
            continue;
        if (!first)
            out << ", ";
        first = false;
        out << attribute_name(bit);
    }
    out << "] ";
}

void write_value(std::ostream& out, substring name, const value& v) {
    if (name.ends_with(".texture") && (v.is_integer() || v.is_floating())) {
        // A texture id may be held as a floating value, so its fraction is cut off first: 12.7
        // becomes 12.
        const double id = v.is_integer() ? double(v.integer_value()) : std::trunc(v.floating_value());
        // The range is tested while the id is still a double, because converting a negative or too
        // large double to uint32_t is undefined. Such ids, and NaN, which fails both comparisons,
        // become 0.
        out << px_texture_path(id > 0 && id <= double(std::numeric_limits<uint32_t>::max()) ? uint32_t(id)
                                                                                            : 0u);
        return;
    }
    v.write_text(out);
}

// The changed properties of one class record, sorted by name.
void write_properties(std::ostream& out, const control& c, const control_class_info& record,
                      const std::string& indent) {
    std::vector<const property*> changed;
    for (const property* p : record.properties().in_index_order())
        if (!p->is_default(c))
            changed.push_back(p);
    // Sorting the collected pointers leaves the record's own index order untouched and keeps dumps
    // comparable line by line.
    std::sort(changed.begin(), changed.end(),
              [](const property* a, const property* b) { return a->property_name() < b->property_name(); });
    for (const property* p : changed) {
        out << indent << "    ." << p->property_name() << "=";
        write_value(out, p->property_name(), p->get_value(c));
        out << "\n";
    }
}

void write_control(std::ostream& out, control& c, vec2 point, int depth) {
    // A negative depth is raised to 0; cast to size_t it would ask for an enormous string.
    const std::string indent(static_cast<size_t>(std::max(depth, 0)), ' ');
    out << indent << c.class_name() << " ";
    write_attributes(out, c.attributes());
    const rect in_window = c.bounds_in_window();
    out << "pos: " << in_window.x0 << "," << in_window.y0 << " size: " << c.width() << "," << c.height()
        << "\n";
    // Goes from the control's own class up through its parents. Each record is sorted separately,
    // so names are in order within one class, not across the whole control.
    for (const control_class_info* record = &c.get_class_record(); record; record = record->parent())
        write_properties(out, c, *record, indent);
    for (control* child = c.first_child(); child; child = child->next_sibling()) {
        const rect& frame = child->bounds();
        // A child's bounds are in its parent's coordinates, so its origin is subtracted before
        // descending: point 30,20 in a child placed at 10,5 becomes 20,15. The loop does not stop
        // at the first hit, so overlapping siblings are all written, in sibling order.
        if (frame.contains(point))
            write_control(out, *child, {point.x - frame.x0, point.y - frame.y0}, depth + 1);
    }
}

} // namespace

std::string dump_control_tree(control& c, vec2 point, int depth) {
    std::ostringstream out;
    write_control(out, c, point, depth);
    return out.str();
}
