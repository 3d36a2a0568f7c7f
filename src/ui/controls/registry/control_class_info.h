// Class records: a class's name (its default theme class), its parent's record and its own
// properties, looked up by name along the chain.
#pragma once

#include <cstdint>
#include <string>

#include "core/base/result.h"
#include "ui/controls/registry/property_table.h"

// The theme's match result holds one entry per property index, so a class together with its
// ancestors may have at most this many properties.
constexpr uint32_t max_class_chain_properties = 64;

class control_class_info {
public:
    control_class_info() = default;
    control_class_info(control_class_info&&) = default;
    control_class_info& operator=(control_class_info&&) = default;

    // Stores the three fields and raises the table's indexes by the number of properties of all
    // ancestors, so indexes along a chain are distinct and dense. A chain of more than
    // max_class_chain_properties is refused with an error naming the class: the record then keeps
    // its name and parent but no properties of its own.
    result<void> init(std::string name, property_table table, const control_class_info* parent);

    const std::string& name() const { return name_; }
    const control_class_info* parent() const { return parent_; }
    const property_table& properties() const { return properties_; }

private:
    std::string name_;
    const control_class_info* parent_ = nullptr;
    property_table properties_;
};

// A record made with init; a refusal is logged. For the function-local statics of the classes.
control_class_info make_class_record(std::string name, property_table table,
                                     const control_class_info* parent);

// The record's own property of that name, else its ancestors' nearest one; none when no class of
// the chain has it.
const property* find_property(const control_class_info& record, substring name);
