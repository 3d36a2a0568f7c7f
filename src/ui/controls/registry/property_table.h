// The properties of one class by name: an open-addressing table keyed by the properties' own names.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/memory/open_hash_table.h"
#include "ui/controls/registry/property.h"

class property_table {
public:
    property_table() = default;
    property_table(property_table&&) = default;
    property_table& operator=(property_table&&) = default;

    // The property's index becomes the current count. A name already present is taken over by the
    // new property with the old one's index (the count stays; the old property lives on with the
    // table, as a holder of it may still point at it).
    property* add(std::unique_ptr<property> p);
    // The property of that name, or none.
    property* find_entry(substring name) const;
    uint32_t count() const { return slots_.size(); }
    uint32_t capacity() const { return slots_.capacity(); }

    // The properties found by name, in index order.
    std::vector<property*> in_index_order() const;
    // Raises the index of every property found by name.
    void offset_indexes(uint32_t by);

private:
    open_hash_table<substring, property*, text_key_traits> slots_;
    // Every property ever added, replaced ones included; freed with the table.
    std::vector<std::unique_ptr<property>> owned_;
};
