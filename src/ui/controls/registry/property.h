// A named value of a class that themes and animations read and write as JSON values.
#pragma once

#include <cstdint>
#include <string>

#include "core/json/json_value.h"
#include "core/text/substring.h"

// The base of every object whose class registers properties: controls and the sub-objects they
// expose through compound properties (texture boxes, font descriptors). Properties reach the
// concrete class by a static downcast from it, so it must not be a virtual base.
class property_holder {};

class property {
public:
    explicit property(std::string name) : name_(std::move(name)) {}
    property(const property&) = delete;
    property& operator=(const property&) = delete;
    virtual ~property() = default;

    // Valid while the property lives; the property table keys on it without copying.
    substring property_name() const { return name_; }

    // The holder is always an object of the class whose record registered the property.
    virtual value get_value(const property_holder& holder) const = 0;
    // Converts and sets; when the conversion fails nothing happens.
    virtual void set_value(property_holder& holder, const value& v) const = 0;
    virtual bool is_default(const property_holder& holder) const = 0;
    virtual void reset_to_default(property_holder& holder) const = 0;

    // Dense along a class chain, ancestors first: the theme's match result is indexed by it.
    uint32_t index = 0;

private:
    std::string name_;
};
