// Class record initialisation and lookup by name along the class chain.
#include "ui/controls/registry/control_class_info.h"

#include "core/base/log.h"

// The ancestors must be initialised first, because their counts are summed here. With 15 inherited
// properties, a table's indexes 0 to 2 become 15 to 17. A chain of exactly 64 passes; 60 inherited
// plus 5 own is refused before the table is stored.
result<void> control_class_info::init(std::string name, property_table table,
                                      const control_class_info* parent) {
    name_ = std::move(name);
    parent_ = parent;
    uint32_t inherited = 0;
    for (const control_class_info* a = parent; a; a = a->parent_)
        inherited += a->properties_.count();
    if (inherited + table.count() > max_class_chain_properties) {
        return error(error_kind::size_limit, "class " + name_ + " has " +
                                                 std::to_string(inherited + table.count()) +
                                                 " properties with its ancestors; themes can style at most " +
                                                 std::to_string(max_class_chain_properties));
    }
    table.offset_indexes(inherited);
    properties_ = std::move(table);
    return {};
}

// A refused record is still returned and usable as a parent. Records point to their parent, so a
// child must be given the address of the record in its final place, where it stays alive.
control_class_info make_class_record(std::string name, property_table table,
                                     const control_class_info* parent) {
    control_class_info record;
    result<void> done = record.init(std::move(name), std::move(table), parent);
    if (!done.ok())
        log_stream(__builtin_FUNCTION(), __FILE__, __LINE__) << format_error(done.error());
    return record;
}

// The walk starts at the class itself, so its own property hides an ancestor's of the same name.
const property* find_property(const control_class_info& record, substring name) {
    for (const control_class_info* r = &record; r; r = r->parent()) {
        if (const property* p = r->properties().find_entry(name))
            return p;
    }
    return nullptr;
}
